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
  void ProcessGliding(float* interleaved, size_t frames);

  std::array<DelayLine, 2> lines_;
  Lfo lfo_;
  float dry_ = 1.0f, wet_ = 0.0f;
  // Where the line is read: the swept delay, in samples.
  struct Tap {
    float centre = 1.0f, sweep = 0.0f, right_offset = 0.0f;
    Waveform waveform = Waveform::kSine;
    float Delay(const Lfo& lfo, size_t channel) const {
      return centre + sweep * lfo.Value(channel == 0 ? 0.0f : right_offset, waveform);
    }
  };
  // A new sweep is faded in beside the old one, and the feedback glides, so that no step
  // is written into the line to come round again.
  Tap tap_, old_tap_;
  Glide new_tap_;  // 0 reads at the old tap, 1 at the new
  Glide feedback_;
};

}  // namespace bassdsp
