// Gargle: amplitude modulation by a unipolar triangle or square.
#pragma once

#include "bass.h"
#include "bassdsp/lfo.h"
#include "bassdsp/processor.h"

namespace bassdsp {

class Gargle final : public Processor {
 public:
  Gargle();
  static BASS_DX8_GARGLE Defaults();

  uint32_t Type() const override { return kGargle; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  BASS_DX8_GARGLE params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  Lfo lfo_;
};

}  // namespace bassdsp
