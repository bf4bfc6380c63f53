// The distortion plug-in: its module, parameter table and record.
#include "dx8_suite.h"
#include "effects/distortion/distortion.h"

#include <limits>

namespace {

// Slot 2 and five float fields, each stored with its float bits.
const Dx8Plugin kDistortion{
    "A85D2E16-F07C-4913-8E4A-C3B1960D72E5",
    "DistorsionStream",
    BASS_FX_DX8_DISTORTION,
    2,
    {"Gain (-60/0)Db", "Edge (0/100)%", "CenterFrequency(100/8000)hz", "BandWith(100/8000)hz",
     "LowPass Cut(100/8000)hz"},
    {-18.0f, 15.0f, 2400.0f, 2400.0f, 8000.0f},
    {-30.0f, 50.0f, 1000.0f, 500.0f, 4000.0f},
    "fffff",
    true,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_DistorsionStream(static_cast<const Oru_DistorsionStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_DistorsionStream&>(t) = static_cast<const Oru_DistorsionStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Distortion, Dx8PluginTest, ::testing::Values(&kDistortion), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(DistortionSetters, CompareClampStoreAndFlag) {
  // Gain is clamped to -60 to 0, edge to 0 to 100, and all three frequency fields to 100 to 8000.
  // For example, 9000 becomes 8000 and 50 becomes 100.
  const FloatCase cases[] = {
      {0, -18.0f, -75.0f, -60.0f, true},
      {0, -75.0f, -75.0f, -60.0f, true},  // stays out of range: stores and raises every time
      {0, -18.0f, 3.0f, 0.0f, true},
      {0, -18.0f, -60.0f, -60.0f, true},
      {0, -20.0f, -20.0f, -20.0f, false},  // equal to the field
      {1, 15.0f, -1.0f, 0.0f, true},
      {1, 15.0f, 150.0f, 100.0f, true},
      {1, 15.0f, 100.0f, 100.0f, true},
      {2, 2400.0f, 50.0f, 100.0f, true},
      {2, 2400.0f, 100.0f, 100.0f, true},
      {3, 2400.0f, 9000.0f, 8000.0f, true},
      {3, 2400.0f, 8000.0f, 8000.0f, true},
      {4, 8000.0f, 50.0f, 100.0f, true},
      {4, 4000.0f, 9000.0f, 8000.0f, true},
      {4, 8000.0f, kNaN, kNaN, true},
      {4, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kDistortion, cases);
}

// All five values are in range, so the record matches them field by field.
TEST(DistortionRecord, CarriesTheFiveSettingsInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kDistortion.guid);
  harness::Settle(*channel, {-12.0f, 40.0f, 3000.0f, 1200.0f, 6000.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_DISTORTION>();
  EXPECT_EQ(-12.0f, record.fGain);
  EXPECT_EQ(40.0f, record.fEdge);
  EXPECT_EQ(3000.0f, record.fPostEQCenterFrequency);
  EXPECT_EQ(1200.0f, record.fPostEQBandwidth);
  EXPECT_EQ(6000.0f, record.fPreLowpassCutoff);
}

}  // namespace
