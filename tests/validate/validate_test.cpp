// The validator: the real modules pass every check at the highest level, and each
// module built broken fails, with the check that names its fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "validator.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Paths of the real module files. The first entry also gives the folder in which the reverb and
// the other real modules are found.
constexpr const char* kRealModules[] = {
#include "real_modules.inc"
};
constexpr const char* kReverbGuid = "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3";
// Every check up to the top level. The second value, 1, is used in every ValidateModule call here.
const validate::Options kHighest{validate::kMaxStrictness, 1};

// Gives one indented "check: detail" line per failed verdict, or an empty string if all passed. It
// is appended to assertion messages.
std::string Failures(const validate::ModuleReport& report) {
  std::string text;
  for (const validate::Verdict& v : report.verdicts)
    if (!v.passed) text += "\n  " + v.check + ": " + v.detail;
  return text;
}

class RealModule : public ::testing::TestWithParam<const char*> {};

TEST_P(RealModule, PassesEveryCheckAtTheHighestLevel) {
  const validate::ModuleReport report = validate::ValidateModule(GetParam(), kHighest);
  EXPECT_TRUE(report.Passed()) << report.path << Failures(report);
  // At the highest level no check may be skipped, so there is one verdict per registered check.
  EXPECT_EQ(report.verdicts.size(), validate::Checks().size());
}

// Named after the module's file: the GUID, with underscores for hyphens.
INSTANTIATE_TEST_SUITE_P(Modules, RealModule, ::testing::ValuesIn(kRealModules),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // For example, ".../5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3.so" becomes
                           // "5D0A7E21_3B9C_4F62_A1D4_70E8C2B915F3". Test names may not contain
                           // hyphens.
                           std::string name = fs::path(param.param).stem().string();
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(Strictness, EachLevelRunsTheChecksUpToIt) {
  for (const int level : {1, 4}) {
    const validate::ModuleReport report = validate::ValidateModule(kRealModules[0], {level, 1});
    std::size_t expected = 0;
    // The expected count is the number of checks whose level is at most the one asked for. That
    // makes a check skipped or run too early show up as a count mismatch.
    for (const validate::CheckInfo& check : validate::Checks()) expected += check.level <= level ? 1 : 0;
    EXPECT_EQ(report.verdicts.size(), expected) << "level " << level;
    EXPECT_TRUE(report.Passed()) << Failures(report);
  }
}

struct BrokenCase {
  const char* folder;  // the module's folder under BROKEN_DIR, named after its target
  const char* guid;
  const char* check;  // the check that must fail
  const char* says;   // and part of its reason
};

// Each broken module fails its own check, and still loads and passes the contract.
constexpr BrokenCase kBroken[] = {
    {"broken_sticky_flag", "0BAD0001-0000-4000-8000-00000000F1A6", "has-changed", "does not clear the flag"},
    {"broken_eager", "0BAD0002-0000-4000-8000-0000000EA6E2", "nothing-changed",
     "no child to read, the stream operation made"},
    {"broken_unclamped", kReverbGuid, "fuzz-each", "the plug-in does not clamp it"},
    {"broken_swapped", kReverbGuid, "record-order", "not in the order of the children"},
    {"broken_throwing", kReverbGuid, "fuzz-each",
     "let an exception (a setter was handed a value that is not a number) escape"},
    {"broken_allocating", kReverbGuid, "nothing-changed", "with every child unchanged the stream operation allocated"},
};

// Makes gtest print a case by its folder name instead of the bytes of the struct.
void PrintTo(const BrokenCase& broken, std::ostream* out) { *out << broken.folder; }

class BrokenModule : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModule, FailsTheCheckNamingItsFault) {
  const BrokenCase& broken = GetParam();
  // Four broken builds share the reverb's GUID, so only the folder tells them apart, for example
  // BROKEN_DIR/broken_unclamped/5D0A7E21-....so.
  const std::string path = std::string(BROKEN_DIR) + "/" + broken.folder + "/" + broken.guid + ".so";
  const validate::ModuleReport report = validate::ValidateModule(path, kHighest);
  EXPECT_FALSE(report.Passed());
  const validate::Verdict* verdict = report.Find(broken.check);
  ASSERT_NE(verdict, nullptr) << Failures(report);
  EXPECT_FALSE(verdict->passed) << verdict->detail;
  EXPECT_THAT(verdict->detail, HasSubstr(broken.says));
  // These contract checks must still pass. That way the failure comes from the named fault and not
  // from a module that will not load.
  for (const char* contract : {"file-name", "get-type", "init-dll", "children", "dependency"})
    EXPECT_TRUE(report.Find(contract) && report.Find(contract)->passed) << contract << Failures(report);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenModule, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& param) {
                           return std::string(param.param.folder);
                         });

// A module file the host would not load by its name, or whose name is not its type.
class MisnamedModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the process id, so test processes running at once do not share it.
    // TearDown removes it with everything in it.
    dir_ = fs::temp_directory_path() / ("validate_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string CopyReverbAs(const std::string& name) {
    const fs::path reverb = fs::path(kRealModules[0]).parent_path() / (std::string(kReverbGuid) + ".so");
    fs::copy_file(reverb, dir_ / name);
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(MisnamedModule, FailsByItsName) {
  struct Case {
    const char* name;
    const char* check;
    const char* says;
  };
  // "reverb.so" is not a GUID, so the host cannot load it by name. The second name is a
  // well-formed GUID that differs from the type in the reverb's descriptor, so it fails file-name
  // instead.
  for (const Case& c : {Case{"reverb.so", "load", "\"reverb\" is not one"},
                        Case{"0BAD0003-0000-4000-8000-000000000000.so", "file-name",
                             "the descriptor's type is 5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3"}}) {
    // Level 1 is enough, since both "load" and "file-name" must have verdicts at that level.
    const validate::ModuleReport report = validate::ValidateModule(CopyReverbAs(c.name), {1, 1});
    const validate::Verdict* verdict = report.Find(c.check);
    ASSERT_NE(verdict, nullptr) << c.name << Failures(report);
    EXPECT_FALSE(verdict->passed) << c.name;
    EXPECT_THAT(verdict->detail, HasSubstr(c.says));
  }
}

// The command: one line per check, and its exit status.
struct CommandRun {
  int status;
  std::string out;
};

// Runs the validate command with `args`, with standard error merged into the output so that usage
// errors are captured. The status is -1 if popen fails or the command did not exit normally.
CommandRun RunFx(const std::string& args) {
  CommandRun run{-1, ""};
  FILE* pipe = ::popen((std::string(VORLIX_FX) + " validate " + args + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ValidateCommand, ReportsEachCheckAndFailsOnAnyFailure) {
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> says;
  };
  const std::string sticky = std::string(BROKEN_DIR) + "/broken_sticky_flag/0BAD0001-0000-4000-8000-00000000F1A6.so";
  const std::string overrun = std::string(BROKEN_DIR) + "/broken_overrun/" + kReverbGuid + ".so";
  const std::string real_folder = fs::path(kRealModules[0]).parent_path().string();
  // Exit status 1 means at least one module failed, 0 means all passed, and 2 means an argument
  // was rejected. In the second case the overrun module crashes in state-garbage. Even so, its
  // later checks and the sticky module are still reported, and the summary counts both.
  const Case cases[] = {
      {"--strictness 3 " + sticky, 1, {"  FAIL  has-changed       hasChanged returned true"}},
      // It overruns its buffer on a long block and dies: the command says so, and goes on.
      {"--strictness 7 " + overrun + " " + sticky,
       1,
       {"  pass  state-round-trip", "  FAIL  state-garbage     crashed: the validation ", "  FAIL  has-changed",
        "2 module(s) validated at strictness 7 with seed 1: 0 passed, 2 failed"}},
      {"--strictness 1 --plugins " + real_folder, 0, {"9 module(s) validated at strictness 1"}},
      {"--strictness 3 --plugins " + real_folder + " " + kReverbGuid, 0, {"  pass  shared-slot"}},
      {"--strictness 11", 2, {"--strictness takes a level from 1 to 10"}},
      {"--seed x", 2, {"--seed takes a whole number"}},
  };
  for (const Case& c : cases) {
    const CommandRun run = RunFx(c.args);
    // On a mismatch, the message shows the arguments and the whole output.
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.out;
    for (const std::string& text : c.says) EXPECT_THAT(run.out, HasSubstr(text)) << c.args;
  }
}

}  // namespace
