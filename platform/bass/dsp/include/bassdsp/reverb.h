// Music reverb: the delay network fed from the channels' sum, blended with the dry signal.
#pragma once

#include "bassdsp/processor.h"
#include "bassdsp/reverb_network.h"

namespace bassdsp {

// Reverb mix is the wet gain in dB (0 dB: all wet); the dry part makes up the rest, so
// -96 dB is dry. High frequencies decay in fHighFreqRTRatio times the reverb time.
class Reverb final : public EffectProcessor<Reverb, BASS_DX8_REVERB> {
 public:
  Reverb();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;
  void Run(float* interleaved, size_t frames, float gain, float step);

  ReverbNetwork network_;
  float dry_ = 0.0f, wet_ = 1.0f;
  // What enters and loops in the network glides, since a step there would ring on.
  Glide in_gain_, decay_, high_decay_;
};

}  // namespace bassdsp
