// `vorlix-fx validate`: the validator's checks on named modules or on every module of
// the plug-in folder, one line per check.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "error.h"
#include "plugin_folder.h"
#include "text.h"
#include "validate/validator.h"
#include "vorlix/guid.h"
#include "vorlix/module.h"

namespace cli {
namespace {

// This text is printed before the check table that PrintValidateHelp appends.
constexpr const char* kValidate =
    R"(Usage: vorlix-fx validate [--strictness 1-10] [--seed N] [--plugins DIR] [MODULE_FILE_OR_GUID ...]

Loads each module cold, as the host does, and runs the checks of the strictness level
on it (default 5): one line per check, "pass" or "FAIL" and what was found. Without
a module named, every module of the plug-in folder. A GUID names the module of the
plug-in folder; a file is loaded from where it is. The exit status is 1 when any
check fails. The random values come from the seed (default 1): the same seed gives
the same run. Checks by level (each level runs those of the levels below it too):
)";

std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  // from_chars accepts no sign, space or overflow. The end test rejects trailing text such as
  // "12x", and the empty test rejects "".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    UsageFail("validate: --seed takes a whole number from 0 to 18446744073709551615, not '" + text + "'");
  return seed;
}

int ParseStrictness(const std::string& text) {
  const std::optional<int> level = ParseIndex(text);
  // The number from ParseIndex must also lie within 1..10.
  if (!level || *level < validate::kMinStrictness || *level > validate::kMaxStrictness)
    UsageFail("validate: --strictness takes a level from 1 to 10, not '" + text + "'");
  return *level;
}

// A GUID names the plug-in folder's module of that type; anything else is a file.
std::string ModulePath(const std::string& folder, const std::string& named) {
  // A GUID is rewritten through FormatGuid into the folder's file name instead of being used as
  // typed; anything that does not parse as one is taken as a path.
  if (const auto guid = vorlix::ParseGuid(named))
    return folder + "/" + vorlix::FormatGuid(*guid) + vorlix::ModuleSuffix();
  return named;
}

void PrintVerdict(const validate::Verdict& verdict) {
  // Each line is flushed so that a verdict reaches the output before a later crash or _Exit in the
  // child can lose it.
  std::printf("  %-4s  %-17s %s\n", verdict.passed ? "pass" : "FAIL", verdict.check.c_str(),
              Printable(verdict.detail).c_str());
  std::fflush(stdout);
}

// The exit status of a validation process whose module failed a check; 0 when none did.
constexpr int kChecksFailed = 3;

// Validates one module in a process of its own, so that a module that crashes (or
// that a sanitizer stops) fails the check it crashed in, and the others still run.
// The process tells which check it starts through a pipe. True when every check passed.
bool ValidateApart(const std::string& path, const validate::Options& options) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) Fail("cannot start a process to validate " + path + ": " + std::strerror(errno));
  // Both streams are flushed before fork so that text still buffered is not written twice, once by
  // each process.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) Fail("cannot start a process to validate " + path + ": " + std::strerror(errno));
  if (child == 0) {
    ::close(pipe_ends[0]);
    // The child keeps only the write end and reports each check's name, as one line, as the check
    // starts.
    const auto tell = [&](const std::string& check) {
      const std::string line = check + "\n";
      if (::write(pipe_ends[1], line.data(), line.size()) < 0) return;  // the parent then names no check
    };
    bool passed = false;
    try {
      // tell announces each check, and PrintVerdict prints each verdict from inside the child as
      // it comes.
      passed = validate::ValidateModule(path, options, {tell, PrintVerdict}).Passed();
    } catch (const std::exception& e) {
      PrintVerdict({"validator", false, std::string("the validation stopped: ") + e.what()});
    }
    std::fflush(stdout);
    // _Exit leaves at once without running exit handlers or static destructors; stdout was flushed
    // just before. The status is 0 for a pass and kChecksFailed for a failed check.
    std::_Exit(passed ? 0 : kChecksFailed);
  }
  ::close(pipe_ends[1]);
  std::string started;
  char buffer[256];
  // The parent has closed its own write end, so read returns 0 only once the child has closed its
  // end, normally by exiting. Interrupted reads are retried, and any other error ends the loop
  // with what was read.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof(buffer))) != 0;) {
    if (got > 0) started.append(buffer, static_cast<std::size_t>(got));
    else if (errno != EINTR) break;
  }
  ::close(pipe_ends[0]);
  int status = 0;
  // waitpid is retried whenever a signal interrupts it.
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) Fail("cannot wait for the validation of " + path + ": " + std::strerror(errno));
  // Either status means the child ran to its end and printed its own verdicts; anything else is
  // treated as a crash.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kChecksFailed))
    return WEXITSTATUS(status) == 0;
  // The last name the process sent is the check it did not finish.
  if (!started.empty()) started.pop_back();
  // This takes the text after the last newline: "load\nfile-name\nget-type\n" loses its final
  // newline and gives "get-type". If nothing arrived, find_last_of gives npos and the name is
  // empty.
  const std::string check = started.substr(started.find_last_of('\n') + 1);
  const std::string how = WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                                    strsignal(WTERMSIG(status)) + ")"
                                              : "ended with status " + std::to_string(WEXITSTATUS(status));
  // An empty name means nothing arrived through the pipe, so the crash is put on the load check.
  PrintVerdict({check.empty() ? "load" : check, false, "crashed: the validation " + how + " during this check"});
  return false;
}

}  // namespace

void PrintValidateHelp(std::FILE* to) {
  std::fputs(kValidate, to);
  for (const validate::CheckInfo& check : validate::Checks())
    std::fprintf(to, "  %2d  %-17s %s\n", check.level, check.name, check.what);
  std::fputs(
      "\nExamples:\n  vorlix-fx validate --strictness 10\n"
      "  vorlix-fx validate ./5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3.so --seed 7\n",
      to);
}

int RunValidate(Args& args) {
  std::string plugins;
  validate::Options options;
  std::vector<std::string> named;
  while (args.Next()) {
    // --help prints the help and returns at once, ignoring the other arguments.
    if (args.Is("--help") || args.Is("-h")) return PrintValidateHelp(stdout), 0;
    if (args.Is("--plugins")) plugins = args.Value();
    else if (args.Is("--strictness")) options.strictness = ParseStrictness(args.Value());
    else if (args.Is("--seed")) options.seed = ParseSeed(args.Value());
    else if (args.IsOption()) args.Unknown();
    else named.push_back(args.Positional());
  }
  if (plugins.empty()) plugins = DefaultPluginFolder();
  std::vector<std::string> paths;
  for (const std::string& module : named) paths.push_back(ModulePath(plugins, module));
  // With no module named, every GUID the plug-in folder lists is validated, and an empty folder is
  // an error.
  if (paths.empty()) {
    const PluginFolder folder(plugins);
    for (const std::string& guid : folder.Guids()) paths.push_back(ModulePath(plugins, guid));
    if (paths.empty()) Fail("no plug-in modules in " + folder.Path());
  }

  std::size_t failed = 0;
  for (const std::string& path : paths) {
    std::printf("%s\n", Printable(path).c_str());
    std::fflush(stdout);
    // Modules run one after another, each in its own process, so a crash in one does not stop the
    // rest.
    if (!ValidateApart(path, options)) ++failed;
  }
  std::printf("%zu module(s) validated at strictness %d with seed %llu: %zu passed, %zu failed\n", paths.size(),
              options.strictness, static_cast<unsigned long long>(options.seed), paths.size() - failed, failed);
  // The status is 0 only when every module passed, and Exit::kFailure when any failed.
  return failed == 0 ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
