// Numeric helpers shared by the kernels: decibels, NaN-safe clamping, flushing of tiny values.
#pragma once

#include <cmath>
#include <cstddef>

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

// How long a running processor takes to move to new parameters: long enough that nothing
// clicks, short enough to sound like a change of setting rather than a sweep.
inline constexpr float kGlideSeconds = 0.005f;

// 0 to 1 as t goes from 0 to 1, with level, slope and curvature flat at both ends, so a
// move shaped by it adds no click of its own.
inline float SmoothStep(float t) {
  if (t >= 1.0f) return 1.0f;
  if (!(t > 0.0f)) return 0.0f;
  return t * t * t * (10.0f + t * (-15.0f + 6.0f * t));
}

// A value that moves to its target along SmoothStep. A processor glides what it feeds
// back into its own delay lines, where a step would come round again after the
// replacement's crossfade is over.
class Glide {
 public:
  void Jump(float value) {
    value_ = start_ = target_ = value;
    done_ = steps_ = 0;
  }
  void To(float target, size_t steps) {
    start_ = value_;
    target_ = target;
    done_ = 0;
    steps_ = steps;
    if (steps == 0) value_ = target;
  }
  // The value after `steps` more samples.
  float Advance(size_t steps = 1) {
    if (done_ >= steps_) return value_;
    done_ = steps >= steps_ - done_ ? steps_ : done_ + steps;
    value_ = start_ + (target_ - start_) * SmoothStep(static_cast<float>(done_) / static_cast<float>(steps_));
    return value_;
  }
  float value() const { return value_; }
  bool moving() const { return done_ < steps_; }

 private:
  float value_ = 0.0f, start_ = 0.0f, target_ = 0.0f;
  size_t done_ = 0, steps_ = 0;
};

// Rate and channel count as the processors accept them.
inline float ClampSampleRate(float rate) { return Clamp(rate, 8000.0f, 192000.0f); }
inline int ClampChannels(int channels) { return channels >= 2 ? 2 : 1; }

}  // namespace bassdsp
