// Fuzz target: the audio library's file streams on any bytes: a stream opened on
// the bytes as a file, then pulled block by block to its end as the host pulls it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bass.h"
#include "memory_file.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

constexpr DWORD kBlock = 1024;
// A few bytes of a compressed format can stand for minutes of sound; decoding that
// far finds nothing new and only slows the fuzzer down.
constexpr std::uint64_t kMostFrames = std::uint64_t{1} << 21;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!BASS_Init(44100, 0)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  file.Fill(data, size);
  const HSTREAM stream = BASS_StreamCreateFile(file.Path().c_str());
  if (stream == 0) {
    Check(BASS_ErrorGetCode() != BASS_OK);
    return 0;
  }
  BASS_CHANNELINFO info{};
  Check(BASS_ChannelGetInfo(stream, &info) && (info.chans == 1 || info.chans == 2) && info.freq >= 8000 &&
        info.freq <= 192000);
  // Heap-allocated at its exact size, so that a decoder writing past the frames asked
  // for is caught.
  float* const buffer = new float[kBlock * info.chans];
  std::uint64_t pulled = 0;
  for (;;) {
    const DWORD got = BASS_ChannelGetData(stream, buffer, kBlock);
    Check(got != static_cast<DWORD>(-1) && got <= kBlock);
    pulled += got;
    if (got == 0 || pulled >= kMostFrames) break;
  }
  delete[] buffer;
  Check(BASS_StreamFree(stream));
  return 0;
}
