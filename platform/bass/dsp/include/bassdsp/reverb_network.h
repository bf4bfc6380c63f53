// Feedback delay network reverb in two bands: eight Hadamard-mixed lines per band, stereo in and out.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include <vector>

#include "bassdsp/biquad.h"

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

  // `frames` samples of each input become `frames` of each output; an output may be the
  // same array as an input. A mono source feeds both inputs and takes the left output,
  // which then carries its power. No allocation.
  void Process(const float* in_left, const float* in_right, float* out_left, float* out_right, size_t frames);
  void Process(float in_left, float in_right, float* out_left, float* out_right) {
    Process(&in_left, &in_right, out_left, out_right, 1);
  }

  // Frames per internal pass; callers staging audio for Process need no larger buffers.
  static constexpr size_t kChunk = 64;

 private:
  // A delay of exactly its length: a sample is read back where it was written, `length`
  // samples later. The network reads each line only at its full length, so a stretch up to
  // the end of the buffer can be read and rewritten as one array, several samples at once.
  struct Ring {
    std::vector<float> data;
    size_t pos = 0;
    void Init(size_t length) {
      data.assign(length < 1 ? 1 : length, 0.0f);
      pos = 0;
    }
    void Clear() {
      std::fill(data.begin(), data.end(), 0.0f);
      pos = 0;
    }
    size_t Contiguous() const { return data.size() - pos; }
    float* At() { return data.data() + pos; }
    void Advance(size_t n) { pos = pos + n == data.size() ? 0 : pos + n; }
  };
  // Schroeder allpass: smears each echo into a cluster without colouring steady sound.
  struct Diffuser {
    Ring ring;
    float gain = 0.0f;
    void Process(float* x, size_t n);  // in place
  };
  // Linkwitz-Riley split of both inputs: low = LP^2, high = allpass - low. Run as four
  // lanes (left low, right low, left allpass, right allpass) of four biquads in series,
  // the allpass lanes' last two passing their input through.
  struct Crossover {
    using Lanes = std::array<float, 4>;
    std::array<Lanes, 4> b0{}, b1{}, b2{}, a1{}, a2{}, s1{}, s2{};
    void Set(const std::array<BiquadCoefficients, 2>& lp, const std::array<BiquadCoefficients, 2>& ap);
    void Reset();
    // lo/hi[input] receive the two bands of `left` and `right`.
    void Split(const float* left, const float* right, size_t n, std::array<float*, 2> lo, std::array<float*, 2> hi);
  };
  struct Band {
    std::array<Ring, kLines> lines;
    // Feedback gain, and the tap's weight in each output (its sign in the output's row included).
    std::array<float, kLines> feedback{}, left_tap{}, right_tap{};
  };
  // Runs one band's lines over n frames fed by `in` (per input), adding to `left`/`right`.
  void RunBand(Band& band, std::array<const float*, 2> in, float* left, float* right, size_t n);

  float sample_rate_ = 44100.0f;
  std::array<size_t, kLines> lengths_{};
  std::array<Band, 2> bands_;  // low, high
  Crossover crossover_;
  std::array<std::array<Diffuser, kDiffusers>, 2> diffusers_;  // per input, in series
  // Mean over frequency of |LP|^2, |HP|^2 and Re(LP conj(HP)) for white noise.
  double low_power_ = 0.5, high_power_ = 0.5, cross_power_ = 0.0;
  float out_gain_ = 1.0f;
  // Work buffers of one pass: diffused inputs, their bands [band][input], output sums.
  std::array<std::array<float, kChunk>, 2> diffused_{};
  std::array<std::array<std::array<float, kChunk>, 2>, 2> split_{};
  std::array<float, kChunk> left_{}, right_{};
};

}  // namespace bassdsp
