// Gargle: amplitude modulation by a unipolar triangle or square.
#pragma once

#include "bassdsp/lfo.h"
#include "bassdsp/processor.h"

namespace bassdsp {

class Gargle final : public EffectProcessor<Gargle, BASS_DX8_GARGLE> {
 public:
  Gargle();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  Lfo lfo_;
};

}  // namespace bassdsp
