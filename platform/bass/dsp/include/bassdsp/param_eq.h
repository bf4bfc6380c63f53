// Parametric equaliser: one peaking band.
#pragma once

#include <array>

#include "bass.h"
#include "bassdsp/biquad.h"
#include "bassdsp/processor.h"

namespace bassdsp {

class ParamEq final : public Processor {
 public:
  ParamEq();
  static BASS_DX8_PARAMEQ Defaults();

  uint32_t Type() const override { return kParamEq; }
  void Init(float sample_rate, int channels) override;
  void Reset() override;
  void SetParameters(const void* record) override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Update();

  BASS_DX8_PARAMEQ params_;
  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  std::array<Biquad, 2> bands_;
};

}  // namespace bassdsp
