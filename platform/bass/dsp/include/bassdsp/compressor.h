// Feed-forward compressor: stereo-linked peak detector, hard knee, look-ahead delay, make-up gain.
#pragma once

#include <array>

#include "bassdsp/delay_line.h"
#include "bassdsp/envelope_follower.h"
#include "bassdsp/processor.h"

namespace bassdsp {

// Above the threshold the level rises 1/ratio dB per input dB. The detector hears the
// input `fPredelay` ms before the audio passes, so the gain is down when a peak arrives.
class Compressor final : public EffectProcessor<Compressor, BASS_DX8_COMPRESSOR> {
 public:
  Compressor();

  void Reset() override;
  void Process(float* interleaved, size_t frames) override;

 private:
  void Allocate() override;
  void Update() override;

  // Turns `n` (a multiple of 4) envelope values into gains, in place.
  void Gains(float* envelope, size_t n) const;

  // Frames per pass; a multiple of 4, the gain curve running on four lanes.
  static constexpr size_t kChunk = 64;

  EnvelopeFollower follower_;
  std::array<DelayLine, 2> lines_;
  size_t pre_delay_ = 0;
  float makeup_ = 1.0f, threshold_ = 1.0f, slope_ = 0.0f;
  float log2_threshold_ = 0.0f;
};

}  // namespace bassdsp
