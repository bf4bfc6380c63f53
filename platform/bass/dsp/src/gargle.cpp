// Gargle processing.
#include "bassdsp/gargle.h"


#include "bassdsp/util.h"

namespace bassdsp {

Gargle::Gargle() : EffectProcessor(kGargle) {}

void Gargle::Allocate() { lfo_.Init(sample_rate_); }

void Gargle::Reset() { lfo_.Reset(); }

void Gargle::Update() {
  // The rate is passed as a whole number of Hz. A wave shape of 0 selects a triangle and any other
  // value a square.
  lfo_.SetFrequency(static_cast<float>(params_.dwRateHz));
  lfo_.SetWaveform(params_.dwWaveShape == 0 ? Waveform::kTriangle : Waveform::kSquare);
}

void Gargle::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  for (size_t n = 0; n < frames; ++n) {
    // One gain per frame is applied to every channel alike. The oscillator advances once per
    // frame, not once per sample.
    const float gain = 0.5f + 0.5f * lfo_.Value();
    for (int c = 0; c < channels_; ++c) x[c] *= gain;
    lfo_.Advance();
    x += channels_;
  }
}

}  // namespace bassdsp
