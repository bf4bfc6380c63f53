// Loading plug-in modules, making streams and reading plug-in instances byte by
// byte, as the host does: through the host library and the virtual table only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bass.h"
#include "bass_probe.h"
#include "frame/bass_stream.h"
#include "vorlix/krn_channel.h"
#include "vorlix/module.h"

namespace harness {

// Initialises the audio library once for the process, with EAX support.
void EnsureAudio();

// Expects the library's EAX environment to be `expected`, field for field.
void ExpectEax(const bass_probe::EaxParameters& expected);

struct ChannelDeleter {
  void operator()(Krn_Channel* channel) const { delete channel; }
};
using ChannelPtr = std::unique_ptr<Krn_Channel, ChannelDeleter>;

// The module of `guid` from the build's plug-in folder, loaded once per process.
const vorlix::PluginModule& Module(const std::string& guid);
// A new instance with its children created (all at 0).
ChannelPtr Create(const std::string& guid);

// Re-initialises the audio library with `flags` (with or without EAX) for one scope,
// and with EAX again afterwards.
class Device {
 public:
  explicit Device(DWORD flags) {
    EnsureAudio();
    BASS_Free();
    BASS_Init(44100, flags);
  }
  ~Device() {
    BASS_Free();
    BASS_Init(44100, BASS_DEVICE_EAX);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
};

// A stream of the audio library and the record a stream channel keeps for it.
class Stream {
 public:
  Stream();
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  HSTREAM handle() const { return record.handle; }
  std::vector<bass_probe::Effect> Effects() const { return bass_probe::Effects(record.handle); }

  BassStream record{};
};

// The plug-in's fields lie right after the base part, 32 bits each, then the flag.
template <class T = float>
T Field(const Krn_Channel& channel, std::size_t index) {
  static_assert(sizeof(T) == 4);
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&channel) + sizeof(Krn_Channel) + 4 * index, 4);
  return value;
}

inline bool Flag(const Krn_Channel& channel, std::size_t field_count) {
  unsigned char byte;
  std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&channel) + sizeof(Krn_Channel) + 4 * field_count, 1);
  return byte != 0;
}

// Bit-for-bit equality, so that a stored not-a-number compares equal to itself.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Sets every child in `values` (index order) and refreshes once through the stream
// operation, so that the fields equal the values and the flag is consumed.
void Settle(Krn_Channel& channel, const std::vector<float>& values, BassStream& stream);

}  // namespace harness
