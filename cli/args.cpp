/*
 * Walks the argument list with one cursor, next_, which Next and Value both advance. Next sorts
 * each entry into an option or a positional argument, and splits `--name=value` into the option
 * and an inline value. Value then consumes that value, or the following argument, and NoValue
 * rejects an inline value on a flag. Next clears the previous entry's state, so it must be called
 * before Is, Positional or Value.
 */
#include "args.h"

#include "error.h"

namespace cli {

bool Args::Next() {
  option_.clear();
  current_.clear();
  has_inline_ = false;
  if (next_ >= args_.size()) return false;
  const std::string& arg = args_[next_++];
  if (!only_positional_ && arg == "--") {
    only_positional_ = true;
    return Next();
  }
  // A lone "-" and everything after "--" count as positional arguments.
  if (only_positional_ || arg.size() < 2 || arg[0] != '-') {
    current_ = arg;
    return true;
  }
  const std::size_t equals = arg.find('=');
  // Only long options split at '=': "-x=1" stays whole as the option name "-x=1" and is reported
  // as unknown.
  if (arg.starts_with("--") && equals != std::string::npos) {
    option_ = arg.substr(0, equals);
    current_ = arg.substr(equals + 1);
    has_inline_ = true;
  } else {
    option_ = arg;
  }
  return true;
}

std::string Args::Value() {
  if (has_inline_) {
    // Only an option's first value can be inline; `--at=SECONDS CHANGE` takes its
    // second from the next argument.
    has_inline_ = false;
    return current_;
  }
  if (next_ >= args_.size()) UsageFail(command_ + ": " + option_ + " needs a value");
  return args_[next_++];
}

void Args::NoValue() {
  if (has_inline_) UsageFail(command_ + ": " + option_ + " takes no value");
}

void Args::Unknown() const {
  UsageFail(command_ + ": unknown option " + option_ + " (see vorlix-fx " + command_ + " --help)");
}

}  // namespace cli
