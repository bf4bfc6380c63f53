// Music reverb: the delay network fed from both channels, blended with the dry signal.
#pragma once

#include "bassdsp/processor.h"
#include "bassdsp/reverb_network.h"

namespace bassdsp {

// Reverb mix is the wet gain in dB (0 dB: all wet); the dry part makes up the rest of the
// power, so -96 dB is dry and steady sound keeps its level at every mix. Above the
// network's crossover the sound decays in fHighFreqRTRatio times the reverb time.
class Reverb final : public EffectProcessor<Reverb, BASS_DX8_REVERB> {
 public:
  Reverb();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  ReverbNetwork network_;
  float in_gain_ = 1.0f, dry_ = 0.0f, wet_ = 1.0f;
};

}  // namespace bassdsp
