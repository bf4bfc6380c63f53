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

  std::array<DelayLine, 2> lines_;
  std::array<size_t, 2> delays_{{1, 1}};
  float dry_ = 1.0f, wet_ = 0.0f, feedback_ = 0.0f;
  bool cross_ = false;
};

}  // namespace bassdsp
