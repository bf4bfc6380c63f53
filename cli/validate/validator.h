// The plug-in validator: loads a module cold and runs the checks of a strictness
// level on it, one verdict per check. The checks are small units in the *_checks.cpp
// files; this is their table and the runner.
//
// Threads: one thread; the validator uses the process's audio library and host
// library, and counts allocations through the program's replaced allocator
// (tools/alloc_hooks), which the program must link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace validate {

inline constexpr int kMinStrictness = 1;
inline constexpr int kMaxStrictness = 10;
inline constexpr int kDefaultStrictness = 5;

struct Options {
  int strictness = kDefaultStrictness;
  std::uint64_t seed = 1;
};

struct Verdict {
  std::string check;  // the check's name, as the README lists it
  bool passed = false;
  std::string detail;  // what was found; for a failure, why
};

struct ModuleReport {
  std::string path;
  std::string channel_name;  // empty when the module did not load
  std::vector<Verdict> verdicts;
  bool Passed() const;
  // The verdict of `check`, or null when it did not run.
  const Verdict* Find(const std::string& check) const;
};

// What a caller learns while the validation runs (either may be empty): the name of
// each check as it starts ("load" first), and each verdict as soon as it is known.
struct Progress {
  std::function<void(const std::string& check)> on_start;
  std::function<void(const Verdict&)> on_verdict;
};

// Validates the module file at `path`.
ModuleReport ValidateModule(const std::string& path, const Options& options, const Progress& progress = {});

// The checks in the order they run, with the level from which each runs.
struct CheckInfo {
  const char* name;
  int level;
  const char* what;  // one line for the help
};
const std::vector<CheckInfo>& Checks();

}  // namespace validate
