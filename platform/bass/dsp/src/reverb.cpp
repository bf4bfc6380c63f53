// Music reverb processing.
#include "bassdsp/reverb.h"

#include <algorithm>


#include "bassdsp/util.h"

namespace bassdsp {

Reverb::Reverb() : EffectProcessor(kReverb) {}

void Reverb::Allocate() { network_.Init(sample_rate_); }

void Reverb::Reset() { network_.Reset(); }

void Reverb::Update() {
  const size_t steps = GlideSteps();
  in_gain_.To(DbToGain(params_.fInGain), steps);
  wet_ = DbToGain(params_.fReverbMix);
  dry_ = 1.0f - wet_;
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
  float left = 0.0f, right = 0.0f;
  if (channels_ == 1) {
    for (size_t n = 0; n < frames; ++n) {
      const float in = (gain + step * static_cast<float>(n)) * x[n];
      network_.Process(in, &left, &right);
      x[n] = dry_ * in + wet_ * 0.5f * (left + right);
    }
    return;
  }
  for (size_t n = 0; n < frames; ++n, x += 2) {
    const float in_gain = gain + step * static_cast<float>(n);
    const float in_left = in_gain * x[0], in_right = in_gain * x[1];
    network_.Process(0.5f * (in_left + in_right), &left, &right);
    x[0] = dry_ * in_left + wet_ * left;
    x[1] = dry_ * in_right + wet_ * right;
  }
}

}  // namespace bassdsp
