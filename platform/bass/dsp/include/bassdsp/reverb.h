// Music reverb: the delay network fed from the channels' sum, blended with the dry signal.
#pragma once

#include "bass.h"
#include "bassdsp/processor.h"
#include "bassdsp/reverb_network.h"

namespace bassdsp {

// Reverb mix is the wet gain in dB (0 dB: all wet); the dry part makes up the rest, so
// -96 dB is dry. High frequencies decay in fHighFreqRTRatio times the reverb time.
class Reverb final : public Processor {
 public:
  Reverb();
  static BASS_DX8_REVERB Defaults();

  uint32_t Type() const override { return kReverb; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  BASS_DX8_REVERB params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  ReverbNetwork network_;
  float in_gain_ = 1.0f, dry_ = 0.0f, wet_ = 1.0f;
};

}  // namespace bassdsp
