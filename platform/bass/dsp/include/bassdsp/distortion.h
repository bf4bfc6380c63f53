// Distortion: pre low-pass, soft-clipping waveshaper, added harmonics shaped by a band-pass.
#pragma once

#include <array>

#include "bassdsp/biquad.h"
#include "bassdsp/half_band.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// out = gain * (x' + bandpass(shape(x') - x')), x' the low-passed input: the band-pass
// decides where the harmonics the shaper adds are heard; edge sets the shaper's drive.
// The shaper runs oversampled, on its antiderivative, so that what it adds above the
// Nyquist frequency is removed instead of folding back as inharmonic tones; x' goes through
// the same up and down filters so that it stays in phase with the shaped signal.
class Distortion final : public EffectProcessor<Distortion, BASS_DX8_DISTORTION> {
 public:
  Distortion();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  // Soft clip with small-signal gain 1 + k, bounded by (1 + k) / k, and what it adds to its
  // input, averaged over each oversampled step (first-order antiderivative anti-aliasing).
  struct Shaper {
    double k = 0.0;
    double last = 0.0, last_integral = 0.0;
    void SetDrive(double drive);
    double Integral(double x) const;
    // What the shaper adds to each of `n` samples; `in` and `out` are distinct.
    void Run(const float* in, float* out, size_t n);
  };

  struct Lane {
    Interpolator up;
    Decimator down, dry_down;
    Shaper shaper;
  };

  // Frames per pass of each stage; the buffers are the object's, so nothing is allocated.
  static constexpr size_t kChunk = 64;

  std::array<Biquad, 2> low_pass_, band_pass_;
  std::array<Lane, 2> lanes_;
  float gain_ = 1.0f;
  std::array<float, kChunk> low_{}, harmonics_{};
  std::array<float, kChunk * OversamplerDesign::kMaxFactor> clean_{}, added_{};
  std::array<float, kChunk * OversamplerDesign::kMaxFactor / 2> scratch_{};
};

}  // namespace bassdsp
