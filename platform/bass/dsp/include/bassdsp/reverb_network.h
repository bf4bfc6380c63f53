// Feedback delay network reverb in two bands: eight Hadamard-mixed lines per band, stereo in and out.
#pragma once

#include <array>
#include <cstddef>

#include "bassdsp/biquad.h"
#include "bassdsp/delay_line.h"

namespace bassdsp {

// The input is split at kCrossoverHz by a Linkwitz-Riley pair (48 dB per octave, the two
// halves summing to an allpass); each half feeds its own network, whose lines lose the same
// share per second at every frequency, so each band decays at exactly its own rate and the
// crossover sits at the same frequency at every sample rate. Steady noise leaves each output
// at the mean power of the two inputs, whatever the decay times and however the inputs are
// correlated: the inputs enter along orthogonal directions and the output is scaled by the
// network's computed noise gain. The tail is dense within about 40 ms (input diffusion).
class ReverbNetwork {
 public:
  static constexpr int kLines = 8;
  static constexpr size_t kDiffusers = 6;  // per input, in series
  // Low enough that the bands above it can be damped, high enough that 1 kHz keeps the
  // low-band decay to within a fraction of a percent.
  static constexpr float kCrossoverHz = 3000.0f;

  void Init(float sample_rate);  // allocates
  void Reset();

  // Time for a 60 dB fall below and above the crossover (seconds, clamped to 1e-6..1000).
  // No allocation.
  void SetDecay(float low_seconds, float high_seconds);

  // A mono source feeds both inputs and takes the left output, which then carries its power.
  void Process(float in_left, float in_right, float* out_left, float* out_right);

 private:
  // Schroeder allpass: smears each echo into a cluster without colouring steady sound.
  struct Diffuser {
    DelayLine line;
    size_t delay = 1;
    float gain = 0.0f;
    float Process(float x);
  };
  // Linkwitz-Riley split: low = LP^2, high = allpass - low.
  struct Crossover {
    std::array<Biquad, 4> low;
    std::array<Biquad, 2> all;
    void Split(float x, float* lo, float* hi);
  };
  struct Band {
    std::array<DelayLine, kLines> lines;
    std::array<float, kLines> feedback{}, tap{};
  };

  float sample_rate_ = 44100.0f;
  std::array<size_t, kLines> lengths_{};
  std::array<Band, 2> bands_;  // low, high
  std::array<Crossover, 2> crossovers_;  // per input
  std::array<std::array<Diffuser, kDiffusers>, 2> diffusers_;  // per input, in series
  // Mean over frequency of |LP|^2, |HP|^2 and Re(LP conj(HP)) for white noise.
  double low_power_ = 0.5, high_power_ = 0.5, cross_power_ = 0.0;
  float out_gain_ = 1.0f;
};

}  // namespace bassdsp
