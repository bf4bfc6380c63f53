// Music reverb processing.
#include "bassdsp/reverb.h"

#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

Reverb::Reverb() : params_(Defaults()) {}

BASS_DX8_REVERB Reverb::Defaults() { return {0.0f, 0.0f, 1000.0f, 0.001f}; }

void Reverb::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  network_.Init(sample_rate_);
  Update();
  Reset();
}

void Reverb::Reset() { network_.Reset(); }

void Reverb::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void Reverb::Update() {
  in_gain_ = DbToGain(Clamp(params_.fInGain, -96.0f, 0.0f));
  wet_ = DbToGain(Clamp(params_.fReverbMix, -96.0f, 0.0f));
  dry_ = 1.0f - wet_;
  const float seconds = Clamp(params_.fReverbTime, 0.001f, 3000.0f) * 0.001f;
  network_.SetDecay(seconds, seconds * Clamp(params_.fHighFreqRTRatio, 0.001f, 0.999f));
}

void Reverb::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  float left = 0.0f, right = 0.0f;
  if (channels_ == 1) {
    for (size_t n = 0; n < frames; ++n) {
      const float in = in_gain_ * x[n];
      network_.Process(in, &left, &right);
      x[n] = dry_ * in + wet_ * 0.5f * (left + right);
    }
    return;
  }
  for (size_t n = 0; n < frames; ++n, x += 2) {
    const float in_left = in_gain_ * x[0], in_right = in_gain_ * x[1];
    network_.Process(0.5f * (in_left + in_right), &left, &right);
    x[0] = dry_ * in_left + wet_ * left;
    x[1] = dry_ * in_right + wet_ * right;
  }
}

}  // namespace bassdsp
