// What a kill, a signal or a power loss can leave of `render --save` and `save`:
// faults are injected by the file-system shim preloaded into the program, which
// raises a signal before a chosen flush, link or rename and traces them all.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fx_runner.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

constexpr char kMark[] = ".vorlix-fx-";

// Environment variables for the programs a test starts, put back as they were after.
class ScopedEnv {
 public:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The shim in front of the program, tracing into `log` and raising `raise`
// ("CALL:N:SIGNAL") if given.
void UseShim(ScopedEnv& env, const fs::path& log, const std::string& raise = "") {
  env.Set("LD_PRELOAD", FS_SHIM);
  env.Set("FS_SHIM_LOG", log.string());
  env.Set("FS_SHIM_RAISE", raise);
  // A sanitized program wants its runtime first among the preloaded libraries.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.Set("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
}

std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Base(const std::string& path) { return fs::path(path).filename().string(); }

// The files in `dir` a run works with beside its targets.
std::vector<std::string> Leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(kMark) != std::string::npos) names.push_back(entry.path().filename());
  return names;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The start of this process in clock ticks after boot, as the program's names record it.
std::string OwnStart() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;
  return field;
}

// The id of a process that has ended.
pid_t GonePid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

const std::vector<std::string> kOldChain = {"--fx", "echo:mix=20"};
const std::vector<std::string> kNewChain = {"--fx", "chorus", "--at", "0.1", "chorus:mix=10"};

std::vector<std::string> RenderArgs(const std::vector<std::string>& chain, const std::string& out,
                                    const std::string& project) {
  std::vector<std::string> args = {"render", "in.wav", out, "--save", project, "-q"};
  args.insert(args.end(), chain.begin(), chain.end());
  return args;
}

// A folder holding an input and the pair rendered from it with the old chain, and the
// bytes of the pair that the new chain makes.
class PairTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    WriteAudio(Path("in.wav"), Tones(8000, 2, 0.3), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    FxOk(RenderArgs(kNewChain, "new.wav", "new.vrlx"));
    new_audio_ = ReadBytes(Path("new.wav"));
    new_project_ = ReadBytes(Path("new.vrlx"));
    fs::remove(Path("new.wav"));
    fs::remove(Path("new.vrlx"));
    FxOk(RenderArgs(kOldChain, "out.wav", "p.vrlx"));
    old_audio_ = ReadBytes(Path("out.wav"));
    old_project_ = ReadBytes(Path("p.vrlx"));
    ASSERT_NE(old_audio_, new_audio_);
    ASSERT_NE(old_project_, new_project_);
  }
  // Renders the new pair over the old one with the shim in front.
  Result RenderNewPair(const std::string& raise, const fs::path& log) {
    ScopedEnv env;
    UseShim(env, log, raise);
    return Fx(RenderArgs(kNewChain, "out.wav", "p.vrlx"));
  }
  bool OldPair() const { return ReadBytes(Path("out.wav")) == old_audio_ && ReadBytes(Path("p.vrlx")) == old_project_; }
  bool NewPair() const { return ReadBytes(Path("out.wav")) == new_audio_ && ReadBytes(Path("p.vrlx")) == new_project_; }

  std::vector<unsigned char> old_audio_, old_project_, new_audio_, new_project_;
};

// Every file is on the disk before its rename, the journal before the first rename,
// and every rename is flushed with its folder.
TEST_F(PairTest, FilesAreFlushedBeforeTheirRenameAndFoldersAfter) {
  const std::string folder = fs::canonical(dir_).string();
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::size_t renames;
  } cases[] = {
      {"a pair", RenderArgs(kNewChain, "out.wav", "p.vrlx"), 2},
      {"the audio alone", {"render", "in.wav", "out.wav", "--fx", "gargle"}, 1},
      {"a project alone", {"save", "p.vrlx", "--fx", "gargle"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path log = Path("trace.log");
    {
      ScopedEnv env;
      UseShim(env, log);
      FxOk(c.args);
    }
    const std::vector<std::string> lines = Lines(log);
    fs::remove(log);
    std::vector<std::size_t> renames;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("rename ", 0) == 0) renames.push_back(i);
    ASSERT_EQ(renames.size(), c.renames);
    const auto flushed = [&](const std::string& name, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i)
        if (lines[i].rfind("fsync ", 0) == 0 && (Base(lines[i].substr(6)) == name || lines[i].substr(6) == name))
          return true;
      return false;
    };
    for (const std::size_t at : renames) {
      std::istringstream words(lines[at]);
      std::string verb, from, to;
      words >> verb >> from >> to;
      EXPECT_TRUE(flushed(Base(from), 0, at)) << from << " is renamed before it is flushed";
    }
    EXPECT_TRUE(flushed(folder, renames.back() + 1, lines.size())) << "the folder is not flushed after the renames";
    if (c.renames > 1) {
      std::size_t journal = lines.size();
      for (std::size_t i = 0; i < renames.front() && journal == lines.size(); ++i)
        if (lines[i].rfind("fsync ", 0) == 0 && lines[i].find(".pair") != std::string::npos) journal = i;
      ASSERT_LT(journal, renames.front()) << "no journal is flushed before the first rename";
      EXPECT_TRUE(flushed(folder, journal + 1, renames.front()))
          << "the journal's folder is not flushed before the renames";
    }
    EXPECT_TRUE(Leftovers(dir_).empty());
  }
}

struct KillCase {
  const char* name;
  const char* raise;  // CALL:N for the shim, SIGKILL added; "" for the first flush after the last rename
  bool complete;      // the new pair is in place once settled; otherwise the old one
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KillTest : public PairTest, public ::testing::WithParamInterface<KillCase> {
 protected:
  // The shim's point just after the last rename, read from a traced run.
  std::string AfterTheLastRename() {
    const fs::path log = Path("trace.log");
    EXPECT_EQ(RenderNewPair("", log).status, 0);
    const std::vector<std::string> lines = Lines(log);
    fs::remove(log);
    int flushes = 0, renames = 0;
    for (const std::string& line : lines) {
      if (line.rfind("rename ", 0) == 0) ++renames;
      if (line.rfind("fsync ", 0) == 0) ++flushes;
      if (renames == 2 && line.rfind("fsync ", 0) == 0) return "fsync:" + std::to_string(flushes);
    }
    ADD_FAILURE() << "no flush after the renames";
    return "";
  }
};

// A run killed at any point leaves either the old pair or the new one once the next
// run has settled it, and nothing of its own: the next run that writes into the
// folder settles it, and so does loading the project from elsewhere.
TEST_P(KillTest, NextRunLeavesAMatchingPairAndNothingElse) {
  const KillCase& c = GetParam();
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* cwd;
    std::vector<std::string> adds;  // names the run adds to the folder
  } next_runs[] = {
      {"a render writing into the folder", {"render", "in.wav", "other.wav", "--fx", "gargle"}, ".", {"other.wav"}},
      {"a render loading the project",
       {"render", "../in.wav", "x.wav", "--project", "../p.vrlx"},
       "elsewhere",
       {"elsewhere"}},
  };
  for (const auto& next : next_runs) {
    SCOPED_TRACE(next.what);
    FxOk(RenderArgs(kOldChain, "out.wav", "p.vrlx"));
    ASSERT_TRUE(OldPair());
    const std::string point = *c.raise ? std::string(c.raise) : AfterTheLastRename();
    if (!*c.raise) FxOk(RenderArgs(kOldChain, "out.wav", "p.vrlx"));
    const Result killed = RenderNewPair(point + ":9", Path("trace.log"));
    fs::remove(Path("trace.log"));
    ASSERT_EQ(killed.signal, SIGKILL) << point << ": " << killed.err;
    EXPECT_FALSE(Leftovers(dir_).empty()) << "the kill left nothing to clear";
    if (std::string(c.name) == "BetweenTheRenames") {
      EXPECT_EQ(ReadBytes(Path("p.vrlx")), new_project_) << "the new project is beside the old audio";
      EXPECT_EQ(ReadBytes(Path("out.wav")), old_audio_);
    }

    fs::create_directory(Path("elsewhere"));
    const Result r = RunFx(next.args, dir_ / next.cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> expected = {"in.wav", "out.wav", "p.vrlx", "elsewhere"};
    expected.insert(expected.end(), next.adds.begin(), next.adds.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(Names(dir_), expected);
    EXPECT_TRUE(c.complete ? NewPair() : OldPair()) << "the pair does not match";
    fs::remove(Path("other.wav"));
    fs::remove_all(Path("elsewhere"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, KillTest,
    ::testing::Values(KillCase{"WhileWriting", "fsync:1", false},    // both temporaries written in full, not flushed
                      KillCase{"BeforeTheBackup", "link:1", false},  // the journal is on the disk
                      KillCase{"BeforeTheFirstRename", "rename:1", false},
                      KillCase{"BetweenTheRenames", "rename:2", false}, KillCase{"AfterTheLastRename", "", true}),
    [](const ::testing::TestParamInfo<KillCase>& param) { return param.param.name; });

// A signal during the write: one the program found ignored when it started stays
// ignored, one that was not ends it with nothing of its own left; while the files
// are being put in place it waits until they are.
TEST_F(PairTest, SignalsKeepTheirInheritedDisposition) {
  const struct {
    const char* what;
    int signal;
    bool ignored;
    const char* point;
    bool completes;  // the program ends normally
    bool new_pair;
  } cases[] = {
      {"interrupt while writing", SIGINT, false, "fsync:1", false, false},
      {"interrupt ignored at the start", SIGINT, true, "fsync:1", true, true},
      {"termination ignored at the start", SIGTERM, true, "fsync:2", true, true},
      {"hangup while writing", SIGHUP, false, "fsync:2", false, false},
      {"interrupt while renaming", SIGINT, false, "rename:1", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FxOk(RenderArgs(kOldChain, "out.wav", "p.vrlx"));
    struct sigaction ignore = {};
    struct sigaction previous = {};
    ignore.sa_handler = c.ignored ? SIG_IGN : SIG_DFL;
    ASSERT_EQ(::sigaction(c.signal, &ignore, &previous), 0);
    const Result r = RenderNewPair(std::string(c.point) + ":" + std::to_string(c.signal), Path("trace.log"));
    ::sigaction(c.signal, &previous, nullptr);
    fs::remove(Path("trace.log"));
    if (c.completes) {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.signal, c.signal) << r.err;
    }
    EXPECT_TRUE(c.new_pair ? NewPair() : OldPair());
    EXPECT_TRUE(Leftovers(dir_).empty());
  }
}

// Only what is unmistakably a leftover of a run that is gone is removed: never a
// link, a folder, another name, a file whose owner lives (or whose owner's process
// id now belongs to another process), or one held locked.
TEST_F(FxTest, OnlyLeftoversOfRunsThatAreGoneAreRemoved) {
  WriteAudio(Path("in.wav"), Tones(8000, 1, 0.2));
  const std::string gone = std::to_string(GonePid()) + "-12345-";
  const std::string self = std::to_string(::getpid()) + "-" + OwnStart() + "-";
  const std::string reused = std::to_string(::getpid()) + "-" + OwnStart() + "1-";
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {std::string("out.wav") + kMark + gone + "aB3dE9.tmp", true},
      {std::string("p.vrlx") + kMark + gone + "aB3dE9.old", true},
      {std::string("p.vrlx") + kMark + gone + "Zz0000.pair", true},  // cut short: nothing to settle
      {std::string("out.wav") + kMark + reused + "aB3dE9.tmp", true},
      {std::string("out.wav") + kMark + self + "aB3dE9.tmp", false},
      {std::string("out.wav") + kMark + gone + "aB3dE9", false},
      {std::string("out.wav") + kMark + gone + "aB3dE.tmp", false},
      {std::string("out.wav") + kMark + "x" + gone + "aB3dE9.tmp", false},
      {std::string("out.wav.aB3dE9"), false},
      {std::string("locked.wav") + kMark + gone + "aB3dE9.tmp", false},
      {std::string("link.wav") + kMark + gone + "aB3dE9.tmp", false},
      {std::string("folder.wav") + kMark + gone + "aB3dE9.tmp", false},
  };
  WriteBytes(Path("victim.txt"), {'k', 'e', 'e', 'p'});
  for (const auto& c : cases) {
    if (c.name.rfind("link.wav", 0) == 0) fs::create_symlink("victim.txt", Path(c.name));
    else if (c.name.rfind("folder.wav", 0) == 0) fs::create_directory(Path(c.name));
    else WriteBytes(Path(c.name), {'x'});
  }
  const int held = ::open(Path(std::string("locked.wav") + kMark + gone + "aB3dE9.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  FxOk({"render", "in.wav", "new.wav", "--fx", "gargle"});
  ::close(held);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(fs::symlink_status(Path(c.name))), c.removed) << c.name;
  EXPECT_EQ(ReadBytes(Path("victim.txt")), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace fxtest
