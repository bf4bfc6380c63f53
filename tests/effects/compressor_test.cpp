// The compressor plug-in: its module, parameter table and record.
#include "dx8_suite.h"
#include "effects/compressor/compressor.h"

#include <cmath>
#include <limits>

namespace {

// Slot 1 and six float fields ("ffffff"), so each stored value keeps its float bits.
const Dx8Plugin kCompressor{
    "C7143B58-9E2D-4A06-8B71-2F5D06E4D3C1",
    "CompressorStream",
    BASS_FX_DX8_COMPRESSOR,
    1,
    {"Gain (-60/60)dB", "Attack (0.001/500) ms", "Release (50/3000)dB", "Thresold (-60/0)", "Ratio(1/100)",
     "PreDelay(0/4)ms"},
    {0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f},
    {12.0f, 50.0f, 1000.0f, -40.0f, 8.0f, 1.5f},
    "ffffff",
    true,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_CompressorStream(static_cast<const Oru_CompressorStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_CompressorStream&>(t) = static_cast<const Oru_CompressorStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Compressor, Dx8PluginTest, ::testing::Values(&kCompressor), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(CompressorSetters, CompareClampStoreAndFlag) {
  // Release is clamped to 50 to 3000, ratio to 1 to 100, predelay to 0 to 4, and gain to -60 to
  // 60.
  const FloatCase cases[] = {
      // threshold: -60 to 0
      {3, -20.0f, -75.0f, -60.0f, true},
      {3, -75.0f, -75.0f, -60.0f, true},  // stays out of range: stores and raises every time
      {3, -20.0f, 5.0f, 0.0f, true},
      {3, -20.0f, 0.0f, 0.0f, true},
      {3, -30.0f, -30.0f, -30.0f, false},  // equal to the field
      {0, 0.0f, 70.0f, 60.0f, true},
      {0, 0.0f, -60.0f, -60.0f, true},
      // attack: the single-precision float nearest 0.001, compared and stored
      {1, 10.0f, 0.0f, 0.001f, true},
      {1, 10.0f, std::nextafter(0.001f, 0.0f), 0.001f, true},
      {1, 10.0f, 0.001f, 0.001f, true},
      {1, 0.001f, 0.001f, 0.001f, false},
      {1, 10.0f, 600.0f, 500.0f, true},
      {2, 200.0f, 10.0f, 50.0f, true},
      {2, 200.0f, 3000.0f, 3000.0f, true},
      {4, 3.0f, 0.5f, 1.0f, true},
      {4, 3.0f, 1.0f, 1.0f, true},
      {4, 3.0f, 150.0f, 100.0f, true},
      {5, 4.0f, 6.0f, 4.0f, true},
      {5, 1.0f, 4.0f, 4.0f, true},
      {5, 1.0f, -1.0f, 0.0f, true},
      // not a number equals nothing: stored unclamped, raising every time
      {5, 1.0f, kNaN, kNaN, true},
      {5, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kCompressor, cases);
}

// All six values are in range, so the record shows exactly the settled values in field order.
TEST(CompressorRecord, CarriesTheSixSettingsInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kCompressor.guid);
  harness::Settle(*channel, {-6.0f, 25.0f, 400.0f, -35.0f, 12.0f, 2.5f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_COMPRESSOR>();
  EXPECT_EQ(-6.0f, record.fGain);
  EXPECT_EQ(25.0f, record.fAttack);
  EXPECT_EQ(400.0f, record.fRelease);
  EXPECT_EQ(-35.0f, record.fThreshold);
  EXPECT_EQ(12.0f, record.fRatio);
  EXPECT_EQ(2.5f, record.fPredelay);
}

}  // namespace
