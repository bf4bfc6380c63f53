// How the program fails: one line for standard error and an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// Exit statuses: 0 success, 1 a failure while doing the work (unreadable input,
// corrupt project, a file that cannot be written), 2 a command line that cannot be
// carried out (unknown command, option, effect or key, a value that is not a number).
enum class Exit : int { kOk = 0, kFailure = 1, kUsage = 2 };

class Error : public std::runtime_error {
 public:
  Error(Exit exit, const std::string& message) : std::runtime_error(message), exit_(exit) {}
  Exit exit() const { return exit_; }

 private:
  Exit exit_;
};

[[noreturn]] inline void Fail(const std::string& message) { throw Error(Exit::kFailure, message); }
[[noreturn]] inline void UsageFail(const std::string& message) { throw Error(Exit::kUsage, message); }

}  // namespace cli
