// Polyphase IIR half-band filters and their cascades for 2x, 4x and 8x up- and down-sampling.
#pragma once

#include <array>
#include <cstddef>

#include "bassdsp/lanes.h"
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

// First-order allpass sections (a + z^-1) / (1 + a z^-1) in series, on four lanes: lanes 0
// and 1 (left, right) run one branch of a half-band stage, lanes 2 and 3 the other. The
// four recursions are independent, so one vector operation advances all of them; the
// branch with fewer sections is padded with identity sections.
class AllpassLanes {
 public:
  static constexpr size_t kMax = (HalfBandDesign::kMaxSections + 1) / 2;

  // Lanes 0 and 1 take the sections `low_first`, low_first + 2, ...; lanes 2 and 3 the others.
  void SetCoefficients(const HalfBandDesign& design, size_t low_first);
  void Reset();

  // For j < n: store(j, chain(load(j))). Coefficients and state stay in registers for the
  // pass (the section count is a template argument), and the state is flushed once at the
  // end: a state that falls from 1e-20 into the subnormal range costs at most one pass.
  template <class Load, class Store>
  void Run(size_t n, Load load, Store store) {
    switch (count_) {
      case 0: return RunN<0>(n, load, store);
      case 1: return RunN<1>(n, load, store);
      case 2: return RunN<2>(n, load, store);
      case 3: return RunN<3>(n, load, store);
      case 4: return RunN<4>(n, load, store);
      case 5: return RunN<5>(n, load, store);
      default: return RunN<kMax>(n, load, store);
    }
  }

 private:
  static_assert(kMax == 6, "Run dispatches on up to six sections");

  template <size_t N, class Load, class Store>
  void RunN(size_t n, Load load, Store store) {
    // Copies: a store through `store` could alias the members.
    std::array<Lanes4, N> a, b, c, x1, y1;
    for (size_t i = 0; i < N; ++i) {
      a[i] = LoadAt<Lanes4>(a_[i].data());
      b[i] = LoadAt<Lanes4>(b_[i].data());
      c[i] = LoadAt<Lanes4>(c_[i].data());
      x1[i] = LoadAt<Lanes4>(x1_[i].data());
      y1[i] = LoadAt<Lanes4>(y1_[i].data());
    }
    for (size_t j = 0; j < n; ++j) {
      Lanes4 x = load(j);
      for (size_t i = 0; i < N; ++i) {
        // Only the product with the previous output is on the recursion's path. With
        // c = 1 this is the plain section; (b, c, a) = (1, 0, 0) passes x through.
        const Lanes4 y = (b[i] * x + c[i] * x1[i]) - a[i] * y1[i];
        x1[i] = x;
        y1[i] = y;
        x = y;
      }
      store(j, x);
    }
    for (size_t i = 0; i < N; ++i) {
      StoreAt(x1_[i].data(), FlushTiny(x1[i]));
      StoreAt(y1_[i].data(), FlushTiny(y1[i]));
    }
  }

  // Plain floats, so that the object needs no more than the usual alignment.
  using Lanes = std::array<float, 4>;
  std::array<Lanes, kMax> a_{}, b_{}, c_{}, x1_{}, y1_{};
  size_t count_ = 0;
};

// Both branches of every stage of a cascade, for an interleaved stereo signal (a mono one
// is carried in both channels); state only, fixed memory.
class HalfBandCascade {
 public:
  int factor() const { return 1 << stages_; }
  void Reset();

 protected:
  // `low_first`: the branch that lanes 0 and 1 run (see AllpassLanes::SetCoefficients).
  void SetDesign(const OversamplerDesign& design, size_t low_first);  // also clears the state

  std::array<AllpassLanes, OversamplerDesign::kMaxStages> stage_;
  int stages_ = 0;
};

// Base rate in, factor() samples out per input, interleaved stereo. Blocks go stage by
// stage, so that the samples of a stage overlap in the processor instead of waiting on each
// other's chains.
class Interpolator : public HalfBandCascade {
 public:
  void SetDesign(const OversamplerDesign& design) { HalfBandCascade::SetDesign(design, 0); }
  // `frames` stereo frames from `in` become frames * factor() in `out`; `scratch` holds half
  // as many. The three buffers are distinct.
  void Process(const float* in, size_t frames, float* out, float* scratch);
};

// factor() stereo frames in per base-rate frame out.
class Decimator : public HalfBandCascade {
 public:
  // The earlier sample of each pair goes through the branch of the odd-numbered sections.
  void SetDesign(const OversamplerDesign& design) { HalfBandCascade::SetDesign(design, 1); }
  // frames * factor() stereo frames from `in` (overwritten as scratch) become `frames` in `out`.
  void Process(float* in, size_t frames, float* out);
};

}  // namespace bassdsp
