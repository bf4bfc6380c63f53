// The render loop: pulls a stream's frames through the chain block by block into
// memory, applying timed changes at their frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bass.h"
#include "effect_chain.h"

namespace cli {

// A child value that changes at a time of the render.
struct TimedChange {
  double seconds;
  std::size_t effect;  // position in the chain
  int child;
  float value;
};

// An installation whose effect does not hold what the user gave it.
struct Deviation {
  std::uint64_t frame;
  std::size_t effect;  // position in the chain
  Installed installed;
};

struct RenderedAudio {
  std::vector<float> samples;  // interleaved
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::vector<Deviation> deviations;
  std::uint64_t Frames() const { return channels ? samples.size() / channels : 0; }
};

class Progress;

// Renders the whole of `stream` through `chain`. The stream operation of every effect
// is called before the first block, and again for an effect after a change of its
// children, at the change's frame; never at every block. Each installation that does
// not hold what the user gave is kept in the result's `deviations`. Fails when a change lies
// after the end of the stream. `progress` (may be null) learns the frames done.
// `record` (may be null) receives the stream record as the effects left it.
RenderedAudio Render(HSTREAM stream, EffectChain& chain, const std::vector<TimedChange>& changes,
                     Progress* progress, BassStream* record = nullptr);

// The warnings of InstallWarnings for the deviations in `audio`.
void WarnOfDeviations(const RenderedAudio& audio, const EffectChain& chain);

// The number of frames `stream` yields, its tail included.
std::uint64_t StreamFrames(HSTREAM stream);

// Lets `stream` play on for `seconds` of silence after its source, so that the
// effects' echoes and reverberation are heard out. Fails on a bad length.
void SetTail(HSTREAM stream, const std::string& seconds);

// The audio library for this process, with EAX; freed at the end of the scope.
class AudioLibrary {
 public:
  AudioLibrary();
  ~AudioLibrary();
  AudioLibrary(const AudioLibrary&) = delete;
  AudioLibrary& operator=(const AudioLibrary&) = delete;
};

// A stream that is freed at the end of the scope.
class StreamHandle {
 public:
  explicit StreamHandle(HSTREAM handle) : handle_(handle) {}
  ~StreamHandle();
  StreamHandle(const StreamHandle&) = delete;
  StreamHandle& operator=(const StreamHandle&) = delete;
  HSTREAM get() const { return handle_; }

 private:
  HSTREAM handle_;
};

// A stream decoding the audio file `path`; fails with a message naming the problem.
HSTREAM OpenInput(const std::string& path);

}  // namespace cli
