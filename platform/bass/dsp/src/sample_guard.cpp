// The guard of the samples entering an effect chain.
#include "bassdsp/sample_guard.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace bassdsp {
namespace {

// Samples per pass: a pass reads its samples twice (counting, then writing), and at
// this size they are still in the cache the second time.
constexpr size_t kSpan = 256;

// Written as compares and selects with no `&&`, which the compiler turns into masks over
// whole vectors; NaN fails every compare.
bool NotFinite(float x) { return !(std::fabs(x) <= FLT_MAX); }

uint32_t CountNotFinite(const float* x, size_t n) {
  uint32_t bad = 0;
  for (size_t i = 0; i < n; ++i) bad += NotFinite(x[i]) ? 1u : 0u;
  return bad;
}

void Hold(float* x, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const float v = x[i];
    const float magnitude = std::fabs(v);
    float held = v < kMaxSample ? v : kMaxSample;
    held = held > -kMaxSample ? held : -kMaxSample;
    const bool usable = (magnitude >= FLT_MIN) & (magnitude <= FLT_MAX);
    x[i] = usable ? held : 0.0f;
  }
}

}  // namespace

GuardedSamples GuardSamples(float* x, size_t count) {
  GuardedSamples found;
  for (size_t start = 0; start < count; start += kSpan) {
    float* span = x + start;
    const size_t n = std::min(kSpan, count - start);
    // A whole span is passed with its count as a constant, which the compiler needs to
    // make the loops whole-vector ones at the build's optimisation level.
    const bool whole = n == kSpan;
    const uint32_t bad = whole ? CountNotFinite(span, kSpan) : CountNotFinite(span, n);
    if (bad > 0) {
      if (found.non_finite == 0)
        found.first = start + static_cast<size_t>(std::find_if(span, span + n, NotFinite) - span);
      found.non_finite += bad;
    }
    if (whole) Hold(span, kSpan);
    else Hold(span, n);
  }
  return found;
}

}  // namespace bassdsp
