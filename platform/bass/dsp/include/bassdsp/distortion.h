// Distortion: pre low-pass, soft-clipping waveshaper, added harmonics shaped by a band-pass.
#pragma once

#include <array>

#include "bass.h"
#include "bassdsp/biquad.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// out = gain * (x' + bandpass(shape(x') - x')), x' the low-passed input: the band-pass
// decides where the harmonics the shaper adds are heard; edge sets the shaper's drive.
class Distortion final : public Processor {
 public:
  Distortion();
  static BASS_DX8_DISTORTION Defaults();

  uint32_t Type() const override { return kDistortion; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  BASS_DX8_DISTORTION params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  std::array<Biquad, 2> low_pass_, band_pass_;
  float drive_ = 0.0f, gain_ = 1.0f;
};

}  // namespace bassdsp
