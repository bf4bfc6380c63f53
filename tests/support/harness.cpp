// Test harness for plug-in modules.
#include "harness.h"

#include <gtest/gtest.h>

#include <map>

namespace harness {

void EnsureAudio() {
  // The initialiser of a function-local static runs only on the first call, so the library is
  // initialised once however many tests call this.
  static const bool ready = [] {
    BASS_Init(44100, BASS_DEVICE_EAX);
    return true;
  }();
  (void)ready;
}

const vorlix::PluginModule& Module(const std::string& guid) {
  // Modules are cached by the exact guid string. Two spellings of one GUID, such as upper and
  // lower case, load separately.
  static std::map<std::string, std::unique_ptr<vorlix::PluginModule>> modules;
  auto& slot = modules[guid];
  if (!slot) {
    std::string error;
    slot = vorlix::PluginModule::Load(VORLIX_PLUGIN_DIR, guid, &error);
    if (!slot) {
      // Callers get a reference, which cannot be null. A failed load is therefore recorded with
      // its error and then ends the process.
      ADD_FAILURE() << error;
      std::abort();
    }
  }
  return *slot;
}

ChannelPtr Create(const std::string& guid) {
  // Create() calls the module's InitDLL. A null instance ends the process, just as a failed load
  // does.
  ChannelPtr channel(Module(guid).Create());
  if (!channel) {
    ADD_FAILURE() << "InitDLL returned null";
    std::abort();
  }
  return channel;
}

Stream::Stream() {
  EnsureAudio();
  record.handle = BASS_StreamCreate(44100, 2);
}

Stream::~Stream() { BASS_StreamFree(record.handle); }

void ExpectEax(const bass_probe::EaxParameters& expected) {
  const bass_probe::EaxParameters actual = bass_probe::Eax();
  EXPECT_EQ(expected.environment, actual.environment);
  EXPECT_EQ(expected.volume, actual.volume);
  EXPECT_EQ(expected.decay, actual.decay);
  EXPECT_EQ(expected.damping, actual.damping);
}

void Settle(Krn_Channel& channel, const std::vector<float>& values, BassStream& stream) {
  // Each child is set in index order before the single stream operation. The flag is then consumed
  // once, with every field already at its value.
  for (std::size_t i = 0; i < values.size(); ++i) channel.SetChildValue(static_cast<int>(i), values[i]);
  vorlix::CallStreamOperation(&channel, &stream);
}

}  // namespace harness
