// What a sample must be before it reaches an effect, and the pass over a block that makes it so.
#pragma once

#include <cstddef>

namespace bassdsp {

// The largest magnitude a sample has when it reaches an effect: 2^30, about +186 dB
// above full scale. That is far above any real audio (float files scaled like 16-bit
// integers peak at +90 dB), and far enough below the float maximum (3.4e38, +770 dB)
// that neither the sums inside an effect nor the gains of a chain holding each effect
// once, at its loudest (feedback below 1, +60 dB of make-up gain, +15 dB of equaliser),
// come near it.
inline constexpr float kMaxSample = 1073741824.0f;

// What GuardSamples found.
struct GuardedSamples {
  size_t non_finite = 0;  // NaN and infinities
  size_t first = 0;       // the index of the first of them, when there is one
};

// Makes `count` samples fit for the effects, in place: NaN and infinities become 0 (no
// value is a better guess for them), finite samples beyond kMaxSample become ±kMaxSample
// and subnormal ones 0 (they are inaudible and slow on x86). Allocates nothing; no
// branch per sample, so that the pass costs the same on any audio.
GuardedSamples GuardSamples(float* samples, size_t count);

}  // namespace bassdsp
