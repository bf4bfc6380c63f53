// Logarithms and powers on vector lanes, for kernels that need one per sample.
#pragma once

#include <cstdint>

#include "bassdsp/lanes.h"

namespace bassdsp {

// log(1 + a) for finite a >= 0 on both lanes, within 8e-16 of the exact value relative to it
// (tested): the oversampled distortion's antiderivative needs it per sample, where libm's
// scalar call cost more than the filters around it.
inline Doubles2 Log1p(Doubles2 a) {
  const Doubles2 u = 1.0 + a;
  // u = 2^e * m with m in [sqrt(1/2), sqrt(2)), taken from the bits of u.
  constexpr long long kSqrtHalfBits = 0x3FE6A09E667F3BCDLL;
  constexpr long long kMantissa = (1LL << 52) - 1;
  const DoubleMask2 shifted = reinterpret_cast<DoubleMask2>(u) - kSqrtHalfBits;
  const Doubles2 e = Doubles2{static_cast<double>(shifted[0] >> 52), static_cast<double>(shifted[1] >> 52)};
  const Doubles2 m = reinterpret_cast<Doubles2>((shifted & kMantissa) + kSqrtHalfBits);
  // One division serves both quotients below.
  const Doubles2 r = 1.0 / ((m + 1.0) * u);
  // log m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <= 0.172: ten terms of the series leave
  // less than 3e-17 of it.
  const Doubles2 s = (m - 1.0) * u * r;
  const Doubles2 s2 = s * s;
  // The series in s^2 by Estrin's scheme: a shallower chain of dependent operations than
  // Horner's, which the processor overlaps with the neighbouring samples'.
  const Doubles2 s4 = s2 * s2, s8 = s4 * s4;
  const Doubles2 series = (1.0 / 3.0 + s2 * (1.0 / 5.0)) + s4 * (1.0 / 7.0 + s2 * (1.0 / 9.0)) +
                          s8 * ((1.0 / 11.0 + s2 * (1.0 / 13.0)) + s4 * (1.0 / 15.0 + s2 * (1.0 / 17.0)) +
                                s8 * (1.0 / 19.0));
  const Doubles2 log_m = 2.0 * s + 2.0 * s * s2 * series;
  // ln 2 in two parts, the first with few enough digits that e * it is exact; and the
  // rounding of 1 + a put back: log(1 + a) = log(u) + (a - (u - 1)) / u to first order.
  constexpr double kLn2High = 6.93147180369123816490e-01, kLn2Low = 1.90821492927058770002e-10;
  return e * kLn2High + (e * kLn2Low + (a - (u - 1.0)) * (m + 1.0) * r + log_m);
}

}  // namespace bassdsp
