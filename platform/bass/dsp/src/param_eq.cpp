// Parametric equaliser processing.
#include "bassdsp/param_eq.h"

#include <cmath>
#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

ParamEq::ParamEq() : params_(Defaults()) {}

BASS_DX8_PARAMEQ ParamEq::Defaults() { return {8000.0f, 12.0f, 0.0f}; }

void ParamEq::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  Update();
  Reset();
}

void ParamEq::Reset() {
  for (auto& b : bands_) b.Reset();
}

void ParamEq::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void ParamEq::Update() {
  const float centre = std::fmin(Clamp(params_.fCenter, 80.0f, 16000.0f), sample_rate_ / 3.0f);
  const float octaves = Clamp(params_.fBandwidth, 1.0f, 36.0f) / 12.0f;
  const float gain = Clamp(params_.fGain, -15.0f, 15.0f);
  const auto c = BiquadCoefficients::Peaking(sample_rate_, centre, octaves, gain);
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
