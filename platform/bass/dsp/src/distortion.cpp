// Distortion processing.
#include "bassdsp/distortion.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

Distortion::Distortion() : EffectProcessor(kDistortion) {}

void Distortion::Reset() {
  for (auto& f : low_pass_) f.Reset();
  for (auto& f : band_pass_) f.Reset();
}

void Distortion::Update() {
  gain_ = DbToGain(params_.fGain);
  const float edge = params_.fEdge * 0.01f;
  // Squared so the low half of the range stays subtle; 60 saturates hard at full scale.
  drive_ = 60.0f * edge * edge;
  const float top = std::fmin(8000.0f, sample_rate_ / 3.0f);
  const float centre = std::fmin(params_.fPostEQCenterFrequency, top);
  const float bandwidth = params_.fPostEQBandwidth;
  const float cutoff = std::fmin(params_.fPreLowpassCutoff, top);
  const auto lp = BiquadCoefficients::LowPass(sample_rate_, cutoff, 0.7071f);
  const auto bp = BiquadCoefficients::BandPass(sample_rate_, centre, centre / bandwidth);
  for (auto& f : low_pass_) f.SetCoefficients(lp);
  for (auto& f : band_pass_) f.SetCoefficients(bp);
}

void Distortion::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  const float k = drive_;
  for (size_t n = 0; n < frames; ++n) {
    for (int c = 0; c < channels_; ++c) {
      const float y = low_pass_[c].Process(x[c]);
      // Soft clip with small-signal gain 1 + k, bounded by (1 + k) / k.
      const float shaped = (1.0f + k) * y / (1.0f + k * std::fabs(y));
      x[c] = gain_ * (y + band_pass_[c].Process(shaped - y));
    }
    x += channels_;
  }
}

}  // namespace bassdsp
