// Chorus and flanger: a delay swept by an LFO, fed back into itself and mixed with the dry signal.
#pragma once

#include <array>

#include "bass.h"
#include "bassdsp/delay_line.h"
#include "bassdsp/lfo.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// The delay swings around its set value by depth/2 of it each way (depth 100 % sweeps
// from half to one and a half times the delay). The right LFO runs `lPhase` ahead.
class Chorus final : public Processor {
 public:
  enum class Kind { kChorus, kFlanger };

  explicit Chorus(Kind kind = Kind::kChorus);
  static BASS_DX8_CHORUS Defaults(Kind kind);

  uint32_t Type() const override { return kind_ == Kind::kChorus ? kChorus : kFlanger; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  Kind kind_;
  float max_delay_ms_;
  BASS_DX8_CHORUS params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;  // 0 until Init
  std::array<DelayLine, 2> lines_;
  Lfo lfo_;
  float dry_ = 1.0f, wet_ = 0.0f, feedback_ = 0.0f;
  float centre_ = 1.0f, sweep_ = 0.0f, right_offset_ = 0.0f;
};

}  // namespace bassdsp
