// Float child values to the integers some effect fields hold.
#pragma once

#include <cstdint>

namespace frame {

// Truncation toward zero to a 64-bit integer, of which the low 32 bits are kept.
// A value that is not a number, or whose integer part does not fit in 64 bits,
// gives 0. Checked before converting, so no value is undefined.
constexpr std::uint32_t TruncateLow32(float v) {
  // -2^63 is exactly representable; 2^63 is the first value that no longer fits.
  if (!(v >= -9223372036854775808.0f && v < 9223372036854775808.0f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

// The same low 32 bits read as a signed number.
constexpr std::int32_t TruncateLow32Signed(float v) {
  return static_cast<std::int32_t>(TruncateLow32(v));
}

}  // namespace frame
