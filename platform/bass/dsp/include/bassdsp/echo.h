// Echo: one feedback delay per channel, optionally crossed for ping-pong.
#pragma once

#include <array>

#include "bassdsp/delay_line.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// With pan delay each channel's echo feeds the other channel's line, so successive echoes
// alternate sides and take the left and right delays in turn.
class Echo final : public EffectProcessor<Echo, BASS_DX8_ECHO> {
 public:
  Echo();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  void ProcessGliding(float* interleaved, size_t frames);

  std::array<DelayLine, 2> lines_;
  std::array<size_t, 2> delays_{{1, 1}};
  // A new delay is faded in beside the old one, which a glide would sweep in pitch.
  std::array<size_t, 2> old_delays_{{1, 1}};
  Glide new_delay_;               // 0 reads the old delays, 1 the new ones
  Glide wet_, feedback_, cross_;  // cross_ 1: each line's echo feeds the other line
};

}  // namespace bassdsp
