// Gargle processing.
#include "bassdsp/gargle.h"

#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

Gargle::Gargle() : params_(Defaults()) {}

BASS_DX8_GARGLE Gargle::Defaults() { return {20, 0}; }

void Gargle::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  lfo_.Init(sample_rate_);
  Update();
  Reset();
}

void Gargle::Reset() { lfo_.Reset(); }

void Gargle::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void Gargle::Update() {
  const DWORD rate = params_.dwRateHz < 1 ? 1 : (params_.dwRateHz > 1000 ? 1000 : params_.dwRateHz);
  lfo_.SetFrequency(static_cast<float>(rate));
  lfo_.SetWaveform(params_.dwWaveShape == 0 ? Waveform::kTriangle : Waveform::kSquare);
}

void Gargle::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  for (size_t n = 0; n < frames; ++n) {
    const float gain = 0.5f + 0.5f * lfo_.Value();
    for (int c = 0; c < channels_; ++c) x[c] *= gain;
    lfo_.Advance();
    x += channels_;
  }
}

}  // namespace bassdsp
