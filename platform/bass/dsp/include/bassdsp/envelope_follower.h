// Peak envelope follower: a peak hold that decays with the release time, smoothed by the attack time.
#pragma once

#include <cmath>
#include <cstddef>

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

  // The same over `n` levels, `out` receiving the envelope (it may be `in`). The state is
  // kept in registers and flushed once per call: a value falling from 1e-20 into the
  // subnormal range costs at most one block.
  void Process(const float* in, float* out, size_t n) {
    const float attack = attack_, release = release_;
    float hold = hold_, envelope = envelope_;
    for (size_t t = 0; t < n; ++t) {
      const float r = std::fabs(in[t]);
      const float decayed = release * hold;
      hold = r > decayed ? r : decayed;
      envelope = hold + attack * (envelope - hold);
      out[t] = envelope;
    }
    hold_ = FlushTiny(hold);
    envelope_ = FlushTiny(envelope);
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
