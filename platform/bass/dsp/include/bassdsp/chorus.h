// Chorus and flanger: a delay swept by an LFO, fed back into itself and mixed with the dry signal.
#pragma once

#include <array>

#include "bassdsp/delay_line.h"
#include "bassdsp/lfo.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// The delay swings around its set value by depth/2 of it each way (depth 100 % sweeps
// from half to one and a half times the delay). The right LFO runs `lPhase` ahead.
class Chorus final : public EffectProcessor<Chorus, BASS_DX8_CHORUS> {
 public:
  enum class Kind { kChorus, kFlanger };

  explicit Chorus(Kind kind = Kind::kChorus);

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  std::array<DelayLine, 2> lines_;
  Lfo lfo_;
  float dry_ = 1.0f, wet_ = 0.0f, feedback_ = 0.0f;
  float centre_ = 1.0f, sweep_ = 0.0f, right_offset_ = 0.0f;
};

}  // namespace bassdsp
