// Second-order IIR section (transposed direct form II) with RBJ-cookbook designs.
#pragma once

#include <cstddef>

#include "bassdsp/util.h"

namespace bassdsp {

struct BiquadCoefficients {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

  // Frequencies are held inside (0, 0.49 * sample_rate); results are normalised (a0 = 1).
  static BiquadCoefficients Peaking(float sample_rate, float centre, float bandwidth_octaves,
                                    float gain_db);
  static BiquadCoefficients LowPass(float sample_rate, float cutoff, float q);
  static BiquadCoefficients HighPass(float sample_rate, float cutoff, float q);
  // Unity gain at the centre.
  static BiquadCoefficients BandPass(float sample_rate, float centre, float q);
  // Unity gain everywhere; the phase of the low-pass of the same centre and q, doubled.
  static BiquadCoefficients AllPass(float sample_rate, float centre, float q);
};

class Biquad {
 public:
  void Reset() { s1_ = s2_ = 0.0f; }
  void SetCoefficients(const BiquadCoefficients& c) { c_ = c; }

  float Process(float x) {
    const float y = c_.b0 * x + s1_;
    s1_ = FlushTiny(c_.b1 * x - c_.a1 * y + s2_);
    s2_ = FlushTiny(c_.b2 * x - c_.a2 * y);
    return y;
  }

  // In place over `frames` samples spaced `stride` apart (one channel of an interleaved
  // block). Coefficients and state stay in registers for the pass, which the per-sample
  // call cannot promise: the audio is float too, so the compiler must assume a store to
  // it may change them. The state is flushed once per pass, off the recursion's path; a
  // tail that falls from 1e-20 into the subnormal range within one block costs at most
  // that block. The output is flushed at every sample, so that no such tail is written.
  void Process(float* x, size_t frames, size_t stride) {
    const BiquadCoefficients c = c_;
    float s1 = s1_, s2 = s2_;
    for (size_t n = 0; n < frames; ++n, x += stride) {
      const float in = *x;
      const float y = c.b0 * in + s1;
      s1 = c.b1 * in - c.a1 * y + s2;
      s2 = c.b2 * in - c.a2 * y;
      *x = FlushTiny(y);
    }
    s1_ = FlushTiny(s1);
    s2_ = FlushTiny(s2);
  }

  // Both channels of an interleaved stereo block in one pass: the two recursions are
  // independent, so the processor overlaps them, nearly halving the time of two passes.
  static void ProcessStereo(Biquad& left, Biquad& right, float* x, size_t frames) {
    const BiquadCoefficients l = left.c_, r = right.c_;
    float l1 = left.s1_, l2 = left.s2_, r1 = right.s1_, r2 = right.s2_;
    for (size_t n = 0; n < frames; ++n, x += 2) {
      const float in_l = x[0], in_r = x[1];
      const float y_l = l.b0 * in_l + l1;
      const float y_r = r.b0 * in_r + r1;
      l1 = l.b1 * in_l - l.a1 * y_l + l2;
      r1 = r.b1 * in_r - r.a1 * y_r + r2;
      l2 = l.b2 * in_l - l.a2 * y_l;
      r2 = r.b2 * in_r - r.a2 * y_r;
      x[0] = FlushTiny(y_l);
      x[1] = FlushTiny(y_r);
    }
    left.s1_ = FlushTiny(l1);
    left.s2_ = FlushTiny(l2);
    right.s1_ = FlushTiny(r1);
    right.s2_ = FlushTiny(r2);
  }

 private:
  BiquadCoefficients c_;
  float s1_ = 0.0f, s2_ = 0.0f;
};

}  // namespace bassdsp
