// Distortion processing.
#include "bassdsp/distortion.h"

#include <cmath>
#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

Distortion::Distortion() : params_(Defaults()) {}

BASS_DX8_DISTORTION Distortion::Defaults() { return {-18.0f, 15.0f, 2400.0f, 2400.0f, 8000.0f}; }

void Distortion::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  Update();
  Reset();
}

void Distortion::Reset() {
  for (auto& f : low_pass_) f.Reset();
  for (auto& f : band_pass_) f.Reset();
}

void Distortion::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void Distortion::Update() {
  gain_ = DbToGain(Clamp(params_.fGain, -60.0f, 0.0f));
  const float edge = Clamp(params_.fEdge, 0.0f, 100.0f) * 0.01f;
  // Squared so the low half of the range stays subtle; 60 saturates hard at full scale.
  drive_ = 60.0f * edge * edge;
  const float top = std::fmin(8000.0f, sample_rate_ / 3.0f);
  const float centre = Clamp(params_.fPostEQCenterFrequency, 100.0f, top);
  const float bandwidth = Clamp(params_.fPostEQBandwidth, 100.0f, 8000.0f);
  const float cutoff = Clamp(params_.fPreLowpassCutoff, 100.0f, top);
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
