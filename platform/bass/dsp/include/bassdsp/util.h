// Numeric helpers shared by the kernels: decibels, NaN-safe clamping, flushing of tiny values.
#pragma once

#include <cmath>

namespace bassdsp {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 2.0f * kPi;

// NaN maps to lo, so a bad value can never reach an index or a coefficient.
inline float Clamp(float x, float lo, float hi) {
  return x >= lo ? (x <= hi ? x : hi) : lo;
}

inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// 1e-20 is 400 dB below full scale: zeroing smaller values keeps decaying feedback
// paths out of the subnormal range (slow on x86) and lets tails end in exact silence.
inline float FlushTiny(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

// Rate and channel count as the processors accept them.
inline float ClampSampleRate(float rate) { return Clamp(rate, 8000.0f, 192000.0f); }
inline int ClampChannels(int channels) { return channels >= 2 ? 2 : 1; }

}  // namespace bassdsp
