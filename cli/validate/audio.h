// The validator's audio: streams of noise and silence in the formats a plug-in meets,
// and the bounds every processed sample and every stream operation must keep.
//
// Threads: one thread. The rig's streams live as long as the rig.
#pragma once

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "subject.h"

namespace validate {

// The input: uniform white noise peaking at this level (-6 dBFS).
inline constexpr float kNoisePeak = 0.5f;
// No processed sample may exceed this magnitude (+80 dBFS): the largest gain any
// effect documents is the compressor's +60 dB, and resonance gets 20 dB more room.
inline constexpr float kPeakBound = 1.0e4f;
// No stream operation may take longer than this, wall clock, in any build: generous,
// so that a loaded machine or a sanitizer build does not make it fail (a reinstallation
// takes microseconds).
inline constexpr double kStreamOperationBound = 1.0;
// Frames pulled at a time.
inline constexpr std::size_t kBlockFrames = 256;

// The first sample of `samples` that is not a number, infinite, denormal or beyond
// kPeakBound, described; "" when every sample is clean.
std::string SampleProblem(const float* samples, std::size_t count);

// The time bound, checked; a Failure naming `what` when exceeded.
void RequireQuick(const Observed& observed, const std::string& what);

struct Format {
  DWORD rate;
  DWORD channels;
};
// Mono and stereo at 44.1 and 96 kHz.
inline constexpr Format kFormats[] = {{44100, 1}, {44100, 2}, {96000, 1}, {96000, 2}};
inline constexpr std::size_t kFormatCount = std::size(kFormats);

// One stream per format whose source is `segments` segments, each `noise_blocks`
// blocks of noise then as many of silence: one segment is played after each trial.
class AudioRig {
 public:
  AudioRig(std::size_t segments, std::size_t noise_blocks, std::mt19937_64& random);

  BassStream& Record(std::size_t format) { return streams_[format]->record; }
  const Stream& StreamAt(std::size_t format) const { return *streams_[format]; }
  // Plays the next segment of `format` through its effects and checks every sample;
  // "" when clean, otherwise what is wrong and where.
  std::string PlaySegment(std::size_t format);
  // Allocations made while blocks were pulled, over the rig's life.
  std::size_t PullAllocations() const { return pull_allocations_; }

 private:
  std::vector<std::unique_ptr<Stream>> streams_;
  std::size_t noise_blocks_;
  std::vector<float> block_;
  std::size_t pull_allocations_ = 0;
};

}  // namespace validate
