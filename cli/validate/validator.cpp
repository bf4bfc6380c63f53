// The table of checks and the runner.
#include "validator.h"

#include <algorithm>
#include <exception>

#include "checks.h"
#include "vorlix/debug.h"

namespace validate {
namespace {

struct Entry {
  // Pairs a check's help data with the function that runs it on a Context; the function returns
  // its pass detail or throws.
  CheckInfo info;
  CheckFn run;
};

const std::vector<Entry>& Table() {
  // This order is both the run order and the help order. A check runs when its level is at or
  // below the chosen strictness, so the default of 5 runs 13 of the 16 checks, and 9 or 10 runs
  // all of them.
  static const std::vector<Entry> table = {
      {{"file-name", 1, "the file is named after the descriptor's type GUID, upper case with hyphens"}, CheckFileName},
      {{"get-type", 1, "GetType: one address, the same bytes at every call, a NUL-terminated name"}, CheckGetType},
      {{"init-dll", 1, "InitDLL: new instances of the type; null when its allocation fails"}, CheckInitDll},
      {{"children", 1, "every declared child is a value channel with a NUL-terminated display text"}, CheckChildren},
      {{"dependency", 1, "DoDependencyInit names \"bass.dll\", once"}, CheckDependency},
      {{"destroy", 1, "destroying an instance touches neither the audio library nor the stream"}, CheckDestroy},
      {{"has-changed", 3, "hasChanged returns the flag and clears it"}, CheckHasChanged},
      {{"nothing-changed", 3, "with nothing changed the stream operation calls no audio function, allocates nothing"},
       CheckNothingChanged},
      {{"change-consumed", 3, "a change is installed by the first stream operation that sees it, only"},
       CheckChangeConsumed},
      {{"shared-slot", 3, "two instances of one kind on one stream share its slot"}, CheckSharedSlot},
      {{"record-order", 5, "each child moves its own field of the record"}, CheckRecordOrder},
      {{"fuzz-each", 5, "each child alone at extreme and random values: record, audio, time"}, CheckFuzzEach},
      {{"fuzz-all", 5, "every child at once at extreme and random values: record, audio, time"}, CheckFuzzAll},
      {{"state-round-trip", 7, "save, load into a new instance, save: the same bytes"}, CheckStateRoundTrip},
      {{"state-garbage", 7, "garbled, cut and wrong-size blocks refused or skipped, nothing read past them"},
       CheckStateGarbage},
      {{"automation", 9, "a change every 32 frames over seconds of audio: record, audio, time, no allocation"},
       CheckAutomation},
  };
  return table;
}

// What plug-ins report through the host's debug functors (the EAX plug-in's failures
// at values it has no preset for) is expected under the fuzz, and not shown.
class QuietSink : public vorlix::DebugSink {
 public:
  // The sink installs itself as the process's debug sink while it lives and removes itself when
  // destroyed, so it must outlive every call that may report.
  QuietSink() { vorlix::SetDebugSink(this); }
  ~QuietSink() override { vorlix::SetDebugSink(nullptr); }
  QuietSink(const QuietSink&) = delete;
  QuietSink& operator=(const QuietSink&) = delete;
  // Every report is discarded.
  void Show(int, const char*) override {}
};

// The seed of one module's random values: the same for the same file name and seed.
std::uint64_t ModuleSeed(std::uint64_t seed, const std::string& path) {
  // Each byte of the file name is mixed into the hash with an xor and a multiply, then the seed is
  // xored in. Only the part after the last '/' is hashed, and a path with no '/' is hashed whole
  // since npos + 1 is 0, so one module gets the same values from any folder.
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : path.substr(path.find_last_of('/') + 1))
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash ^ seed;
}

}  // namespace

bool ModuleReport::Passed() const {
  // A report with no verdict counts as failed.
  return !verdicts.empty() && std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.passed; });
}

const Verdict* ModuleReport::Find(const std::string& check) const {
  // A linear search that returns the first verdict with that name.
  for (const Verdict& verdict : verdicts)
    if (verdict.check == check) return &verdict;
  return nullptr;
}

const std::vector<CheckInfo>& Checks() {
  // The list is built once, on first use, from Table, so Checks gives the same order and levels
  // that the runner uses.
  static const std::vector<CheckInfo> checks = [] {
    std::vector<CheckInfo> infos;
    for (const Entry& entry : Table()) infos.push_back(entry.info);
    return infos;
  }();
  return checks;
}

ModuleReport ValidateModule(const std::string& path, const Options& options, const Progress& progress) {
  ModuleReport report;
  report.path = path;
  auto start = [&](const std::string& check) {
    if (progress.on_start) progress.on_start(check);
  };
  auto add = [&](Verdict verdict) {
    if (progress.on_verdict) progress.on_verdict(verdict);
    report.verdicts.push_back(std::move(verdict));
  };
  // "load" is announced before anything can fail, so a crash while loading is put on the load
  // check.
  start("load");
  // The sink is declared before the session and the subject, so it is removed only after both are
  // gone.
  QuietSink quiet;
  std::unique_ptr<AudioSession> audio;
  std::unique_ptr<Subject> subject;
  std::string error;
  try {
    // A session that cannot start throws a Failure. That leaves subject null, and it is reported
    // as a failed load carrying the library's error.
    audio = std::make_unique<AudioSession>();
    subject = Subject::Load(path, &error);
  } catch (const Failure& failure) {
    error = failure.what();
  }
  if (!subject) {
    add({"load", false, error});
    return report;
  }
  report.channel_name = subject->ChannelName();
  // The generator is seeded per module, so a run repeats for the same seed and file name.
  Context context{*subject, options, std::mt19937_64(ModuleSeed(options.seed, path))};
  for (const Entry& entry : Table()) {
    if (entry.info.level > options.strictness) continue;
    Verdict verdict{entry.info.name, false, ""};
    start(verdict.check);
    // A Failure gives the check's own reason, and any other standard exception is reported as the
    // check stopping; either way the next check still runs.
    try {
      verdict.detail = entry.run(context);
      verdict.passed = true;
    } catch (const Failure& failure) {
      verdict.detail = failure.what();
    } catch (const std::exception& e) {
      verdict.detail = std::string("the check stopped on an exception: ") + e.what();
    }
    add(std::move(verdict));
  }
  // The module is released while the audio session and the debug sink are still in place.
  subject.reset();
  return report;
}

}  // namespace validate
