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
  // u >= 1, so the difference is positive: its top bits are e, which becomes a double by
  // the 2^52 trick (no scalar conversion; SSE2 has none for 64-bit integers).
  const DoubleMask2 shifted = reinterpret_cast<DoubleMask2>(u) - kSqrtHalfBits;
  constexpr long long kTwo52Bits = 0x4330000000000000LL;
  const Doubles2 e = reinterpret_cast<Doubles2>((shifted >> 52) | kTwo52Bits) - 4503599627370496.0;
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

// log2(x) for positive normal floats on four lanes, within 3e-7 of the exact value plus
// 1.2e-7 of it (tested); other lanes give unspecified values without any fault.
inline Lanes4 Log2(Lanes4 x) {
  // x = 2^e * m with m in [sqrt(1/2), sqrt(2)); unsigned, so the subtraction wraps.
  constexpr unsigned kSqrtHalfBits = 0x3F3504F3u;
  const ULanes4 shifted = reinterpret_cast<ULanes4>(x) - kSqrtHalfBits;
  const Lanes4 e = __builtin_convertvector(reinterpret_cast<LaneMask4>(shifted) >> 23, Lanes4);
  const Lanes4 m = reinterpret_cast<Lanes4>((shifted & 0x7FFFFFu) + kSqrtHalfBits);
  // log2 m = (2 / ln 2) atanh(s); |s| <= 0.172, so the terms after s^9 / 9 add < 1e-9.
  const Lanes4 s = (m - 1.0f) / (m + 1.0f);
  const Lanes4 s2 = s * s;
  const Lanes4 series = 1.0f + s2 * (1.0f / 3.0f + s2 * (1.0f / 5.0f + s2 * (1.0f / 7.0f + s2 * (1.0f / 9.0f))));
  constexpr float kTwoOverLn2 = 2.88539008f;
  return e + kTwoOverLn2 * s * series;
}

// 2^y for y in [-126, 0] on four lanes, within 2.5e-7 of the exact value relative to it
// (tested); lanes outside that range give unspecified values without any fault.
inline Lanes4 Exp2(Lanes4 y) {
  // Held in range first (NaN too), so that the conversion to integers is defined.
  y = reinterpret_cast<Lanes4>((reinterpret_cast<LaneMask4>(y) & (y >= -126.0f)) |
                               (reinterpret_cast<LaneMask4>(Lanes4{} - 126.0f) & ~(y >= -126.0f)));
  y = reinterpret_cast<Lanes4>(reinterpret_cast<LaneMask4>(y) & (y <= 0.0f));
  // i = round(y) (truncating y - 0.5, which is negative), f = y - i in (-0.5, 0.5].
  const LaneMask4 i = __builtin_convertvector(y - 0.5f, LaneMask4);
  const Lanes4 f = y - __builtin_convertvector(i, Lanes4);
  // 2^f = e^(f ln 2), |f ln 2| <= 0.35: the Taylor terms after the seventh add < 6e-9.
  constexpr float kLn2 = 0.693147181f;
  const Lanes4 t = f * kLn2;
  const Lanes4 p =
      1.0f + t * (1.0f + t * (1.0f / 2 + t * (1.0f / 6 + t * (1.0f / 24 + t * (1.0f / 120 + t * (1.0f / 720 + t * (1.0f / 5040)))))));
  // 2^i from its exponent bits; i + 127 is in 1..127.
  return p * reinterpret_cast<Lanes4>((i + 127) << 23);
}

}  // namespace bassdsp
