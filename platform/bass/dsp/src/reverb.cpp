// Music reverb processing.
#include "bassdsp/reverb.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

Reverb::Reverb() : EffectProcessor(kReverb) {}

void Reverb::Allocate() { network_.Init(sample_rate_); }

void Reverb::Reset() { network_.Reset(); }

void Reverb::Update() {
  in_gain_ = DbToGain(params_.fInGain);
  wet_ = DbToGain(params_.fReverbMix);
  // The wet signal is uncorrelated with the dry one, so their powers add: an equal-power
  // blend keeps the level whatever the mix.
  dry_ = std::sqrt(std::fmax(0.0f, 1.0f - wet_ * wet_));
  const float seconds = params_.fReverbTime * 0.001f;
  network_.SetDecay(seconds, seconds * params_.fHighFreqRTRatio);
}

void Reverb::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  float left = 0.0f, right = 0.0f;
  if (channels_ == 1) {
    for (size_t n = 0; n < frames; ++n) {
      const float in = in_gain_ * x[n];
      network_.Process(in, in, &left, &right);
      x[n] = dry_ * in + wet_ * left;
    }
    return;
  }
  for (size_t n = 0; n < frames; ++n, x += 2) {
    const float in_left = in_gain_ * x[0], in_right = in_gain_ * x[1];
    network_.Process(in_left, in_right, &left, &right);
    x[0] = dry_ * in_left + wet_ * left;
    x[1] = dry_ * in_right + wet_ * right;
  }
}

}  // namespace bassdsp
