// Fuzz target: every module's LoadChannel on any stream of blocks, the modules
// loaded from the build's plug-in folder as the host loads them. The input is the
// blocks of a project file (its 8-byte header is added here). Each of the nine
// modules reads the same blocks into a new instance; the one whose type the first
// block names reads on, and its channel is then run on a stream and saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bass.h"
#include "frame/bass_stream.h"
#include "vorlix/debug.h"
#include "vorlix/file.h"
#include "vorlix/krn_channel.h"
#include "vorlix/module.h"

namespace {

constexpr const char* kGuids[] = {
#include "built_modules.inc"
};

// The EAX plug-in reports failures in words; a fuzzer's thousands of them are noise.
class Silent : public vorlix::DebugSink {
 public:
  void Show(int, const char*) override {}
};

struct ChannelDeleter {
  void operator()(Krn_Channel* channel) const { delete channel; }  // the module's own deleting destructor
};

// Loaded for the whole process: unloading a module would unmap the fuzzer's
// coverage counters in it.
const std::vector<std::unique_ptr<vorlix::PluginModule>>& Modules() {
  static const std::vector<std::unique_ptr<vorlix::PluginModule>> modules = [] {
    std::vector<std::unique_ptr<vorlix::PluginModule>> loaded;
    for (const char* guid : kGuids) {
      std::string error;
      loaded.push_back(vorlix::PluginModule::Load(VORLIX_PLUGIN_DIR, guid, &error));
      if (!loaded.back()) std::abort();
    }
    return loaded;
  }();
  return modules;
}

// What the host does with a channel it has read: run it on a stream, pull a few
// frames through the effect it installs, and save it again.
void Exercise(Krn_Channel& channel) {
  BassStream stream{};
  stream.handle = BASS_StreamCreate(44100, 2);
  if (stream.handle == 0) std::abort();
  vorlix::CallStreamOperation(&channel, &stream);
  float frames[2 * 64];
  BASS_ChannelGetData(stream.handle, frames, 64);
  BASS_StreamFree(stream.handle);
  KrnFileSaver saver;
  channel.SaveChannel(saver);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static Silent silent;
  vorlix::SetDebugSink(&silent);
  if (!BASS_Init(44100, BASS_DEVICE_EAX)) std::abort();
  Modules();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> file = {'V', 'R', 'L', 'X', 1, 0, 0, 0};
  file.insert(file.end(), data, data + size);
  {
    KrnFileLoader check;
    if (!check.Open(file, nullptr)) return 0;  // not a stream of blocks: the loader's own target covers it
  }
  for (const auto& module : Modules()) {
    KrnFileLoader loader;
    loader.Open(file, nullptr);
    const std::unique_ptr<Krn_Channel, ChannelDeleter> channel(module->Create());
    if (!channel) std::abort();
    Krn_ChannelGroup group;
    if (channel->LoadChannel(loader, &group)) Exercise(*channel);
  }
  return 0;
}
