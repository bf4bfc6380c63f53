// Reading a command's arguments: options (`--name VALUE` or `--name=VALUE`, flags,
// `--at` with two values) and positional arguments, with usage errors naming the
// command.
#pragma once

#include <string>
#include <vector>

namespace cli {

class Args {
 public:
  Args(std::string command, std::vector<std::string> args) : command_(std::move(command)), args_(std::move(args)) {}

  // Moves to the next argument; false at the end. Then exactly one of the
  // accessors below describes it.
  bool Next();
  bool Is(const char* option) const { return option_ == option; }
  bool IsOption() const { return !option_.empty(); }
  const std::string& Positional() const { return current_; }

  // The option's next value: the inline one after '=' the first time, then the next
  // argument; usage error if none.
  std::string Value();
  // For an option that takes no value; usage error if one was given inline.
  void NoValue();
  // An option this command does not know.
  [[noreturn]] void Unknown() const;

  const std::string& Command() const { return command_; }

 private:
  std::string command_;
  std::vector<std::string> args_;
  std::size_t next_ = 0;
  std::string option_;
  std::string current_;
  bool has_inline_ = false;
  bool only_positional_ = false;  // after "--"
};

}  // namespace cli
