// Echo: one feedback delay per channel, optionally crossed for ping-pong.
#pragma once

#include <array>

#include "bass.h"
#include "bassdsp/delay_line.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// With pan delay each channel's echo feeds the other channel's line, so successive echoes
// alternate sides and take the left and right delays in turn.
class Echo final : public Processor {
 public:
  Echo();
  static BASS_DX8_ECHO Defaults();

  uint32_t Type() const override { return kEcho; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  BASS_DX8_ECHO params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  std::array<DelayLine, 2> lines_;
  std::array<size_t, 2> delays_{{1, 1}};
  float dry_ = 1.0f, wet_ = 0.0f, feedback_ = 0.0f;
  bool cross_ = false;
};

}  // namespace bassdsp
