// Polyphase IIR half-band filters and their cascades for 2x, 4x and 8x up- and down-sampling.
#pragma once

#include <array>
#include <cstddef>

#include "bassdsp/util.h"

namespace bassdsp {

// A half-band low-pass made of two branches of first-order allpass sections in z^-2
// (Valenzuela and Constantinides): an elliptic response for about one multiply per
// section, the sections alternating between the branches. Run at the lower of the two
// rates, each branch handles every other sample of the higher one.
struct HalfBandDesign {
  static constexpr size_t kMaxSections = 12;
  std::array<float, kMaxSections> a{};
  size_t sections = 0;

  // The fewest sections whose stopband is at least `stopband_db` down, the transition band
  // being `transition` wide (a fraction of the higher rate) and centred on a quarter of it.
  // Computes in double precision; call outside the audio path.
  static HalfBandDesign Make(double stopband_db, double transition);
};

// The coefficients of each stage of a cascade, stage 0 running at twice the base rate.
struct OversamplerDesign {
  static constexpr int kMaxStages = 3;
  static constexpr int kMaxFactor = 1 << kMaxStages;
  std::array<HalfBandDesign, kMaxStages> stage{};
  int stages = 0;

  // `stages` (clamped to 1..kMaxStages) doublings keeping the band up to `passband` times
  // the base rate (below 0.5) flat. Later stages only guard the images of that band, so
  // they need far fewer sections than the first.
  static OversamplerDesign Make(int stages, double passband, double stopband_db);
  int factor() const { return 1 << stages; }
};

// One branch: first-order allpass sections (a + z^-1) / (1 + a z^-1) in series.
class AllpassChain {
 public:
  void SetCoefficients(const HalfBandDesign& design, size_t first);  // sections first, first+2, ...
  void Reset() {
    x1_.fill(0.0f);
    y1_.fill(0.0f);
  }
  // Only the product with the previous output is on the recursion's path.
  float Process(float x) {
    for (size_t i = 0; i < count_; ++i) {
      const float y = (a_[i] * x + x1_[i]) - a_[i] * y1_[i];
      x1_[i] = x;
      y1_[i] = y;
      x = y;
    }
    return x;
  }
  // Called once per block rather than per sample, to keep the recursion short: a state
  // that falls from 1e-20 into the subnormal range costs at most one block.
  void Flush() {
    for (size_t i = 0; i < count_; ++i) {
      x1_[i] = FlushTiny(x1_[i]);
      y1_[i] = FlushTiny(y1_[i]);
    }
  }

 private:
  static constexpr size_t kMax = (HalfBandDesign::kMaxSections + 1) / 2;
  std::array<float, kMax> a_{}, x1_{}, y1_{};
  size_t count_ = 0;
};

// The branches of every stage of a cascade; state only, fixed memory.
class HalfBandCascade {
 public:
  void SetDesign(const OversamplerDesign& design);  // also clears the state
  void Reset();
  void Flush();  // once per block; see AllpassChain::Flush
  int factor() const { return 1 << stages_; }

 protected:
  std::array<AllpassChain, OversamplerDesign::kMaxStages> even_, odd_;
  int stages_ = 0;
};

// Base rate in, factor() samples out per input. Blocks go stage by stage, so that the
// samples of a stage overlap in the processor instead of waiting on each other's chains.
class Interpolator : public HalfBandCascade {
 public:
  // `frames` samples from `in` become frames * factor() in `out`; `scratch` holds half as
  // many. The three buffers are distinct.
  void Process(const float* in, size_t frames, float* out, float* scratch);
};

// factor() samples in per base-rate sample out.
class Decimator : public HalfBandCascade {
 public:
  // frames * factor() samples from `in` (overwritten as scratch) become `frames` in `out`.
  void Process(float* in, size_t frames, float* out);
};

}  // namespace bassdsp
