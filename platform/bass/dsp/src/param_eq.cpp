// Parametric equaliser processing.
#include "bassdsp/param_eq.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

ParamEq::ParamEq() : EffectProcessor(kParamEq) {}

void ParamEq::Reset() {
  for (auto& b : bands_) b.Reset();
}

void ParamEq::Update() {
  // The centre is capped at a third of the rate, for example 16 kHz at 48 kHz.
  const float centre = std::fmin(params_.fCenter, sample_rate_ / 3.0f);
  // The bandwidth is in semitones, so 12 semitones make one octave.
  const float octaves = params_.fBandwidth / 12.0f;
  const auto c = BiquadCoefficients::Peaking(sample_rate_, centre, octaves, params_.fGain);
  // Both bands share the same coefficients. A stereo stream uses both, while a mono stream uses
  // only bands_[0].
  for (auto& b : bands_) b.SetCoefficients(c);
}

void ParamEq::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  if (channels_ == 2) {
    Biquad::ProcessStereo(bands_[0], bands_[1], x, frames);
  } else {
    bands_[0].Process(x, frames, 1);
  }
}

}  // namespace bassdsp
