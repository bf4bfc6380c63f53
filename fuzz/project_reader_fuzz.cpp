// Fuzz target: vorlix-fx's project reader on any bytes, with the build's real
// modules loading the channels it names.
//
// Besides memory errors and undefined behaviour it stops when a project the reader
// took in cannot be saved and read back, or when saving what was read back gives
// other bytes than the first save: what the program accepts, it must write out whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "error.h"
#include "memory_file.h"
#include "plugin_folder.h"
#include "project.h"
#include "vorlix/debug.h"

namespace {

// The EAX plug-in reports failures in words; a fuzzer's thousands of them are noise.
class Silent : public vorlix::DebugSink {
 public:
  void Show(int, const char*) override {}
};

void Check(bool holds) {
  if (!holds) std::abort();
}

// Loaded once: the folder keeps each module loaded for the process, so the fuzzer's
// coverage counters in the modules stay mapped.
const cli::PluginFolder& Plugins() {
  static const cli::PluginFolder folder(VORLIX_PLUGIN_DIR);
  return folder;
}

std::vector<unsigned char> Saved(cli::Project& project) { return cli::PrepareProject(project).FileBytes(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Silent silent;
  vorlix::SetDebugSink(&silent);
  Plugins();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile input;
  static fuzz::MemoryFile copy;
  input.Fill(data, size);
  std::vector<unsigned char> first;
  try {
    cli::Project project = cli::LoadProject(input.Path(), Plugins());
    first = Saved(project);
  } catch (const cli::Error&) {
    return 0;  // refused with a message: what a damaged project should get
  }
  Check(!first.empty());
  copy.Fill(first.data(), first.size());
  cli::Project again = cli::LoadProject(copy.Path(), Plugins());  // an escaping error is a finding
  Check(Saved(again) == first);
  return 0;
}
