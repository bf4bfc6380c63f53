// The render loop: pulls a stream's frames through the chain block by block and
// hands each block on to be written, applying timed changes at their exact frames.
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
  bool from_project = false;  // read from a project file, made for another input maybe
};

// An installation whose effect does not hold what the user gave it.
struct Deviation {
  std::uint64_t frame;
  std::size_t effect;  // position in the chain
  Installed installed;
};

// Audio held whole in memory: the demo's source.
struct RenderedAudio {
  std::vector<float> samples;  // interleaved
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::uint64_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Where a render's blocks go, in order. Called from the render loop on the caller's
// thread: the call allocates nothing on its way to success, and fails by throwing.
class BlockSink {
 public:
  // `frames` interleaved frames of the stream's channel count, valid during the call.
  virtual void Put(const float* samples, std::size_t frames) = 0;
  virtual ~BlockSink() = default;
};

// What a render did besides its audio.
struct RenderReport {
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;  // put into the sink
  std::uint64_t stated = 0;  // the frames the stream said it would give, before the first block
  std::vector<Deviation> deviations;
  BASS_NONFINITE non_finite{};  // the input's samples that were NaN or infinite
};

class Progress;

// Renders `stream` (which must end: a file or memory stream) through `chain`, block
// by block into `sink`; memory does not grow with the stream's length. The stream
// operation of every effect is called before the first block, and again for an
// effect after a change of its children, at the change's exact frame (the block is
// split there); never at every block. Each installation that does not hold what the
// user gave is kept in the report's `deviations`. A change at or after the end of the stream is
// handled by ChangePastTheEnd. `progress` (may be null) learns the frames done.
// `record` (may be null) receives the stream record as the effects left it.
RenderReport Render(HSTREAM stream, EffectChain& chain, const std::vector<TimedChange>& changes, BlockSink& sink,
                    Progress* progress, BassStream* record = nullptr);

// What becomes of a change that falls at or after the end of the input, whose
// length is `length_seconds`: the one place that decides it. A change given on the
// command line refuses the render; one from a project, which may have been made for
// a longer input, is skipped with a warning.
void ChangePastTheEnd(const TimedChange& change, double length_seconds);

// The warnings of InstallWarnings for the deviations in `report`.
void WarnOfDeviations(const RenderReport& report, const EffectChain& chain);

// One warning, naming the input `what`, if it held samples that were NaN or infinite:
// how many, and the time of the first.
void WarnOfNonFinite(const RenderReport& report, const std::string& what);

// The stream's rate, channels and frames (its tail included; for a file, as far as
// its header tells until the end is reached). Fails on a stream that is gone.
BASS_CHANNELINFO StreamInfo(HSTREAM stream);

// Lets `stream` play on for `seconds` of silence after its source, so that the
// effects' echoes and reverberation are heard out; returns the tail's frames. Fails
// on a bad length.
std::uint64_t SetTail(HSTREAM stream, const std::string& seconds);

// After a render of the input `name` with `tail_frames` of tail: fails when the input
// held no frame at all, and warns when it ended before its header said.
void CheckInputLength(const RenderReport& report, std::uint64_t tail_frames, const std::string& name);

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

// A stream decoding the audio file `path`; fails with a message naming the problem,
// also for a file that is empty or announces no frames. `name` (if not empty) stands
// for the path in messages.
HSTREAM OpenInput(const std::string& path, const std::string& name = "");

}  // namespace cli
