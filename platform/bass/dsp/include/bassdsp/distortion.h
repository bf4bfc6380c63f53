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
  // Both channels at once, one per lane.
  struct Shaper {
    double k = 0.0;
    // Plain doubles, so that the object needs no more than the usual alignment.
    std::array<double, 2> last{}, last_integral{};
    void SetDrive(double drive);
    Doubles2 Integral(Doubles2 x) const;
    // What the shaper adds to each of `n` interleaved stereo frames; `in` and `out` are
    // distinct.
    void Run(const float* in, float* out, size_t n);
  };

  // Frames per pass of each stage; the buffers are the object's, so nothing is allocated.
  static constexpr size_t kChunk = 64;

  std::array<Biquad, 2> low_pass_, band_pass_;
  // Both channels go through the oversampling together (a mono stream in both).
  Interpolator up_;
  Decimator down_, dry_down_;
  Shaper shaper_;
  float gain_ = 1.0f;
  // Interleaved stereo, at the base rate and oversampled.
  std::array<float, 2 * kChunk> low_{}, harmonics_{};
  std::array<float, 2 * kChunk * OversamplerDesign::kMaxFactor> clean_{}, added_{};
  std::array<float, kChunk * OversamplerDesign::kMaxFactor> scratch_{};
};

}  // namespace bassdsp
