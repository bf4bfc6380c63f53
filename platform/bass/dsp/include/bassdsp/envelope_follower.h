// Peak envelope follower: a peak hold that decays with the release time, smoothed by the attack time.
#pragma once

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

// Separating the two stages keeps a steady tone's envelope at its peak (the hold only
// sags between peaks) while attack and release stay independent time constants.
class EnvelopeFollower {
 public:
  void Init(float sample_rate) {
    sample_rate_ = sample_rate > 0.0f ? sample_rate : 1.0f;
    Reset();
  }
  void Reset() { hold_ = envelope_ = 0.0f; }

  // Times are one time constant (63 % of a step), in milliseconds.
  void SetTimes(float attack_ms, float release_ms) {
    attack_ = Coefficient(attack_ms);
    release_ = Coefficient(release_ms);
  }

  float Process(float x) {
    const float r = std::fabs(x);
    const float decayed = release_ * hold_;
    hold_ = FlushTiny(r > decayed ? r : decayed);
    envelope_ = FlushTiny(hold_ + attack_ * (envelope_ - hold_));
    return envelope_;
  }

  float value() const { return envelope_; }

 private:
  float Coefficient(float ms) const {
    const float samples = Clamp(ms, 1e-4f, 1e6f) * 0.001f * sample_rate_;
    return std::exp(-1.0f / samples);
  }

  float sample_rate_ = 44100.0f;
  float attack_ = 0.0f, release_ = 0.0f;
  float hold_ = 0.0f, envelope_ = 0.0f;
};

}  // namespace bassdsp
