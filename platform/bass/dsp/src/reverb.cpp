// Music reverb processing.
#include "bassdsp/reverb.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

Reverb::Reverb() : EffectProcessor(kReverb) {}

void Reverb::Allocate() { network_.Init(sample_rate_); }

void Reverb::Reset() { network_.Reset(); }

void Reverb::Update() {
  const size_t steps = GlideSteps();
  in_gain_.To(DbToGain(params_.fInGain), steps);
  wet_ = DbToGain(params_.fReverbMix);
  // The wet signal is uncorrelated with the dry one, so their powers add: an equal-power
  // blend keeps the level whatever the mix.
  dry_ = std::sqrt(std::fmax(0.0f, 1.0f - wet_ * wet_));
  const float seconds = params_.fReverbTime * 0.001f;
  decay_.To(seconds, steps);
  high_decay_.To(seconds * params_.fHighFreqRTRatio, steps);
  network_.SetDecay(decay_.value(), high_decay_.value());
}

void Reverb::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  running_ = true;
  // While a setting glides, the decay is set anew and the input gain moves every sample:
  // a loop gain stepped every few samples is heard as a rasp.
  constexpr size_t kGlideFrames = 1;
  while (frames > 0) {
    const bool gliding = in_gain_.moving() || decay_.moving() || high_decay_.moving();
    const size_t count = gliding ? std::min(frames, kGlideFrames) : frames;
    const float gain = in_gain_.value();
    const float step = (in_gain_.Advance(count) - gain) / static_cast<float>(count);
    if (gliding) network_.SetDecay(decay_.Advance(count), high_decay_.Advance(count));
    Run(x, count, gain, step);
    x += count * static_cast<size_t>(channels_);
    frames -= count;
  }
}

void Reverb::Run(float* x, size_t frames, float gain, float step) {
  constexpr size_t kChunk = ReverbNetwork::kChunk;
  const size_t channels = static_cast<size_t>(channels_);
  std::array<float, kChunk> in_left, in_right, left, right;
  for (size_t done = 0; done < frames; done += kChunk, x += kChunk * channels) {
    const size_t n = std::min(kChunk, frames - done);
    for (size_t t = 0; t < n; ++t) {
      const float in_gain = gain + step * static_cast<float>(done + t);
      in_left[t] = in_gain * x[t * channels];
      in_right[t] = channels == 2 ? in_gain * x[t * channels + 1] : in_left[t];
    }
    network_.Process(in_left.data(), in_right.data(), left.data(), right.data(), n);
    for (size_t t = 0; t < n; ++t) {
      x[t * channels] = dry_ * in_left[t] + wet_ * left[t];
      if (channels == 2) x[t * channels + 1] = dry_ * in_right[t] + wet_ * right[t];
    }
  }
}

}  // namespace bassdsp
