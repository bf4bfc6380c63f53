// Second-order IIR section (transposed direct form II) with RBJ-cookbook designs.
#pragma once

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

 private:
  BiquadCoefficients c_;
  float s1_ = 0.0f, s2_ = 0.0f;
};

}  // namespace bassdsp
