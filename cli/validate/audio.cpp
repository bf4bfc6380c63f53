// Noise and silence through a plug-in's effect, and the checks of what comes out.
#include "audio.h"

#include <cmath>

#include "alloc_hooks.h"

namespace validate {

// Checks each sample in turn for not a number, then infinite, then denormal, then beyond
// kPeakBound, and stops at the first that fails. Zero is FP_ZERO rather than subnormal, so silence
// passes. A count of 0 returns "" at once.
std::string SampleProblem(const float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const float x = samples[i];
    const char* what = nullptr;
    if (std::isnan(x)) what = "not a number";
    else if (std::isinf(x)) what = "infinite";
    else if (std::fpclassify(x) == FP_SUBNORMAL) what = "denormal";
    else if (std::fabs(x) > kPeakBound) what = "beyond the bound of 1e4 (+80 dBFS)";
    // The index is the sample's position within the given buffer, not within the stream, so a
    // stereo block reports interleaved positions.
    if (what) return "sample " + std::to_string(i) + " is " + what + " (" + Show(x) + ")";
  }
  return "";
}

// The comparison is inclusive, so an operation of exactly kStreamOperationBound seconds passes.
void RequireQuick(const Observed& observed, const std::string& what) {
  Require(observed.seconds <= kStreamOperationBound,
          what + ": the stream operation took " + std::to_string(observed.seconds) + " s, more than the bound of " +
              std::to_string(kStreamOperationBound) + " s");
}

// block_ holds kBlockFrames frames of two channels (512 floats), enough for the widest format in
// kFormats.
AudioRig::AudioRig(std::size_t segments, std::size_t noise_blocks, std::mt19937_64& random)
    : noise_blocks_(noise_blocks), block_(kBlockFrames * 2) {
  std::uniform_real_distribution<float> noise(-kNoisePeak, kNoisePeak);
  for (const Format& format : kFormats) {
    // A segment is twice noise_blocks blocks. With 4 noise blocks in stereo that is 2 * 4 * 256 *
    // 2 = 4096 floats.
    const std::size_t segment = 2 * noise_blocks * kBlockFrames * format.channels;
    std::vector<float> source(segments * segment, 0.0f);
    for (std::size_t s = 0; s < segments; ++s)
      for (std::size_t i = 0; i < segment / 2; ++i) source[s * segment + i] = noise(random);
    // Streams are pushed in kFormats order, so an index into streams_ is also an index into
    // kFormats.
    streams_.push_back(std::make_unique<Stream>(source, format.rate, format.channels));
  }
}

std::string AudioRig::PlaySegment(std::size_t format) {
  const DWORD channels = kFormats[format].channels;
  // The first noise_blocks pulls meet the noise half of the segment and the rest meet the silence,
  // matching the layout built by the constructor.
  for (std::size_t block = 0; block < 2 * noise_blocks_; ++block) {
    // The allocation counter is read on both sides of the pull, so only allocations made during
    // the library call are added to pull_allocations_.
    const std::size_t before = alloc_hooks::Allocations();
    const DWORD got = BASS_ChannelGetData(streams_[format]->handle(), block_.data(), kBlockFrames);
    pull_allocations_ += alloc_hooks::Allocations() - before;
    if (got == static_cast<DWORD>(-1)) return "the audio library could not pull a block";
    // The code treats `got` as a frame count, so it checks got times channels samples. A short
    // final pull is checked only over what arrived.
    const std::string problem = SampleProblem(block_.data(), std::size_t{got} * channels);
    if (!problem.empty()) {
      const char* part = block < noise_blocks_ ? "noise" : "silence after noise";
      return "in the " + std::string(part) + " at " + std::to_string(kFormats[format].rate) + " Hz " +
             (channels == 1 ? "mono" : "stereo") + ", " + problem;
    }
  }
  return "";
}

}  // namespace validate
