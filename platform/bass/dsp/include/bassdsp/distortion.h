// Distortion: pre low-pass, soft-clipping waveshaper, added harmonics shaped by a band-pass.
#pragma once

#include <array>

#include "bassdsp/biquad.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// out = gain * (x' + bandpass(shape(x') - x')), x' the low-passed input: the band-pass
// decides where the harmonics the shaper adds are heard; edge sets the shaper's drive.
class Distortion final : public EffectProcessor<Distortion, BASS_DX8_DISTORTION> {
 public:
  Distortion();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update() override;

  std::array<Biquad, 2> low_pass_, band_pass_;
  float drive_ = 0.0f, gain_ = 1.0f;
};

}  // namespace bassdsp
