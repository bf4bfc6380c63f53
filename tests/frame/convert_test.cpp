// Float child values to the integer fields some effects hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "frame/convert.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(TruncateLow32, TruncatesTowardZeroThroughSixtyFourBits) {
  const struct {
    float value;
    std::uint32_t expected;
  } cases[] = {
      {0.9f, 0u},
      {1.7f, 1u},
      {2.0f, 2u},
      {-0.5f, 0u},
      {-1.0f, 4294967295u},  // the low 32 bits of -1
      {4.9f, 4u},
      {4294967296.0f, 0u},   // 2^32: low bits all zero
      {8589934592.0f + 4096.0f, 4096u},
      {-9223372036854775808.0f, 0u},  // -2^63 fits
      {9223372036854775808.0f, 0u},   // 2^63 does not
      {std::numeric_limits<float>::quiet_NaN(), 0u},
      {kInf, 0u},
      {-kInf, 0u},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, frame::TruncateLow32(c.value)) << c.value;
}

TEST(TruncateLow32Signed, ReadsTheSameBitsAsASignedNumber) {
  EXPECT_EQ(7, frame::TruncateLow32Signed(7.9f));
  EXPECT_EQ(0, frame::TruncateLow32Signed(-0.9f));
  EXPECT_EQ(-1, frame::TruncateLow32Signed(-1.7f));
  EXPECT_EQ(-2, frame::TruncateLow32Signed(-2.0f));
  EXPECT_EQ(0, frame::TruncateLow32Signed(kInf));
}

}  // namespace
