// Parametric equaliser: one peaking band.
#pragma once

#include <array>

#include "bassdsp/biquad.h"
#include "bassdsp/processor.h"

namespace bassdsp {

class ParamEq final : public EffectProcessor<ParamEq, BASS_DX8_PARAMEQ> {
 public:
  ParamEq();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  // With no Allocate override, Init runs the base's empty Allocate, then this Update, then Reset,
  // so nothing is allocated.
  void Update() override;

  std::array<Biquad, 2> bands_;
};

}  // namespace bassdsp
