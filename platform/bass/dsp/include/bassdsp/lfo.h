// Low-frequency oscillator: triangle, sine or square read at any phase offset.
#pragma once

#include <cmath>
#include <cstddef>

#include "bassdsp/util.h"

namespace bassdsp {

enum class Waveform { kTriangle, kSine, kSquare };

// All shapes run from -1 to 1 and are aligned: 0 and rising at phase 0, +1 at phase 1/4
// (the square is +1 over the first half cycle).
class Lfo {
 public:
  void Init(float sample_rate) {
    sample_rate_ = sample_rate > 0.0f ? sample_rate : 1.0f;
    Reset();
  }
  void Reset(double phase = 0.0) { phase_ = phase - std::floor(phase); }
  void SetFrequency(float hz) { increment_ = Clamp(hz / sample_rate_, 0.0f, 0.5f); }
  void SetWaveform(Waveform waveform) { waveform_ = waveform; }

  double phase() const { return phase_; }

  // Value at the current phase plus `offset` cycles (0.25 is +90 degrees), |offset| <= 1.
  float Value(float offset = 0.0f) const { return Value(offset, waveform_); }
  // The same in another shape than the one set, for a blend of two.
  float Value(float offset, Waveform waveform) const {
    double p = phase_ + Clamp(offset, -1.0f, 1.0f);
    p -= static_cast<double>(static_cast<long>(p));  // truncation, then fix negatives
    if (p < 0.0) p += 1.0;
    return Shape(waveform, static_cast<float>(p));
  }

  void Advance() {
    phase_ += increment_;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }

  void Advance(size_t samples) {
    phase_ += static_cast<double>(increment_) * static_cast<double>(samples);
    phase_ -= std::floor(phase_);
  }

  static float Shape(Waveform waveform, float phase) {
    switch (waveform) {
      case Waveform::kTriangle: {
        float t = phase + 0.25f;
        if (t >= 1.0f) t -= 1.0f;
        return 1.0f - 4.0f * std::fabs(t - 0.5f);
      }
      case Waveform::kSquare:
        return phase < 0.5f ? 1.0f : -1.0f;
      case Waveform::kSine:
        break;
    }
    return Sine(phase);
  }

 private:
  // sin(2*pi*phase) for phase in [0, 1): fold to [-1/4, 1/4] cycle, then an odd Taylor
  // polynomial to u^9, whose error there is below 4e-6.
  static float Sine(float phase) {
    float t = phase - 0.5f;  // sin(2 pi phase) = -sin(2 pi t)
    if (t > 0.25f) t = 0.5f - t;
    if (t < -0.25f) t = -0.5f - t;
    const float u = kTwoPi * t;
    const float u2 = u * u;
    const float s =
        u * (1.0f + u2 * (-1.0f / 6.0f + u2 * (1.0f / 120.0f + u2 * (-1.0f / 5040.0f + u2 * (1.0f / 362880.0f)))));
    return -s;
  }

  float sample_rate_ = 44100.0f;
  double phase_ = 0.0;
  float increment_ = 0.0f;
  Waveform waveform_ = Waveform::kSine;
};

}  // namespace bassdsp
