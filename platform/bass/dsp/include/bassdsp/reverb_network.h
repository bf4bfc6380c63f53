// Feedback delay network reverb: eight damped lines mixed by a Hadamard matrix, mono in, stereo out.
#pragma once

#include <array>

#include "bassdsp/delay_line.h"

namespace bassdsp {

class ReverbNetwork {
 public:
  static constexpr int kLines = 8;

  void Init(float sample_rate);  // allocates
  void Reset();

  // Time for a 60 dB fall at low frequencies and at the top of the band. Each line's
  // loop gain follows its length, so every path through the network decays at that rate.
  void SetDecay(float low_seconds, float high_seconds);

  void Process(float in, float* out_left, float* out_right);

 private:
  // One-pole loop filter y = b0 x + a y[-1]: gain g_low at DC, g_high at Nyquist.
  struct Damper {
    float b0 = 0.0f, a = 0.0f, state = 0.0f;
  };
  // Schroeder allpass that smears the input before it enters the network.
  struct Diffuser {
    DelayLine line;
    size_t delay = 1;
  };

  float sample_rate_ = 44100.0f;
  float pole_limit_ = 0.9f;
  std::array<DelayLine, kLines> lines_;
  std::array<size_t, kLines> lengths_{};
  std::array<Damper, kLines> dampers_{};
  std::array<Diffuser, 2> diffusers_;
};

}  // namespace bassdsp
