// Four floats (or two doubles) as one value, for kernels that run independent computations in step.
#pragma once

#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

// The compiler maps the type onto the target's vector registers (SSE2 on x86) or, where
// there are none, onto four scalar operations; no intrinsic is needed on any target.
#if defined(__GNUC__) || defined(__clang__)
typedef float Lanes4 __attribute__((vector_size(16)));
typedef int LaneMask4 __attribute__((vector_size(16)));
typedef unsigned ULanes4 __attribute__((vector_size(16)));
typedef double Doubles2 __attribute__((vector_size(16)));
typedef long long DoubleMask2 __attribute__((vector_size(16)));
#else
#error "the vector kernels need the GCC/Clang vector extension"
#endif

// Loads and stores of four consecutive floats, or of one: a kernel written for a value type
// V runs its bulk on Lanes4 and its remainder on float.
template <class V>
inline V LoadAt(const float* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void StoreAt(float* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// FlushTiny on each lane, without a branch.
inline Lanes4 FlushTiny(const Lanes4& v) {
  const LaneMask4 tiny = (v < 1e-20f) & (v > -1e-20f);
  return reinterpret_cast<Lanes4>(reinterpret_cast<LaneMask4>(v) & ~tiny);
}

// |x| on both lanes, by clearing the sign bits.
inline Doubles2 Abs(const Doubles2& x) {
  constexpr long long kMagnitude = 0x7FFFFFFFFFFFFFFFLL;
  return reinterpret_cast<Doubles2>(reinterpret_cast<DoubleMask2>(x) & kMagnitude);
}

// f(V{}, t) for t in [0, n): by four on Lanes4, the rest on float. For loops whose
// iterations are independent (each reads and writes only index t .. t + 3).
template <class F>
inline void ForEachLanes(size_t n, F f) {
  size_t t = 0;
  for (; t + 4 <= n; t += 4) f(Lanes4{}, t);
  for (; t < n; ++t) f(0.0f, t);
}

}  // namespace bassdsp
