// The gargle plug-in: its module, integer conversions and record.
#include "dx8_suite.h"
#include "effects/gargle/gargle.h"

#include <limits>

namespace {

// compares is false, so every setter call stores and reinstalls. Both children are unsigned fields
// ("uu"), and the effect uses slot 5.
const Dx8Plugin kGargle{
    "71B5E0A3-D846-4C2F-B590-6E03A8D1C7F4",
    "GargleStream",
    BASS_FX_DX8_GARGLE,
    5,
    {"Rate Hz (0/1000)", "Wave Shape (0/1)"},
    {20.0f, 0.0f},
    {500.0f, 1.0f},
    "uu",
    false,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_GargleStream(static_cast<const Oru_GargleStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_GargleStream&>(t) = static_cast<const Oru_GargleStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Gargle, Dx8PluginTest, ::testing::Values(&kGargle), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every call stores and raises: there is no comparison, even with an equal value.
TEST(GargleSetters, RateTruncatesWaveShapeSelectsAndBothAlwaysRaise) {
  // Rate truncates toward zero and clamps to 0..1000: 20.9 gives 20, 1500 gives 1000, and -3 and
  // NaN give 0. Wave shape gives 1 from 1 upward and 0 below, yet NaN ends as 1 there while it
  // ends as 0 in the rate.
  const IntegerCase cases[] = {
      {0, 20.0f, 20.9f, 20, true},
      {0, 20.0f, 0.5f, 0, true},
      {0, 20.0f, -3.0f, 0, true},
      {0, 20.0f, 1000.0f, 1000, true},
      {0, 20.0f, 1500.0f, 1000, true},
      {0, 20.0f, kNaN, 0, true},
      {0, 20.0f, 20.0f, 20, true},
      {1, 0.0f, 0.99f, 0, true},
      {1, 0.0f, 1.0f, 1, true},
      {1, 0.0f, 7.0f, 1, true},
      {1, 1.0f, -2.0f, 0, true},
      {1, 0.0f, kNaN, 1, true},
      {1, 0.0f, 0.0f, 0, true},
  };
  ExpectCases(kGargle, cases);
}

TEST(GargleRecord, CarriesRateAndWaveShape) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kGargle.guid);
  // The rate 500.7 reaches the record truncated to 500.
  harness::Settle(*channel, {500.7f, 1.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_GARGLE>();
  EXPECT_EQ(500u, record.dwRateHz);
  EXPECT_EQ(1u, record.dwWaveShape);
}

// Without children only the starting flag installs, with the starting values.
TEST(GargleRecord, WithoutChildrenInstallsTheStartingValuesOnce) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kGargle.guid);
  // With both children gone nothing overwrites the fields, so the record carries the starting 20
  // and 0.
  channel->RemoveChild(0);
  channel->RemoveChild(1);
  vorlix::CallStreamOperation(channel.get(), &stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_GARGLE>();
  EXPECT_EQ(20u, record.dwRateHz);
  EXPECT_EQ(0u, record.dwWaveShape);

  // Counts are cleared so the second operation is measured alone; no library call means the effect
  // is not installed again.
  bass_probe::ResetCallCounts();
  vorlix::CallStreamOperation(channel.get(), &stream.record);
  EXPECT_EQ(0u, bass_probe::CallCounts().total());
}

}  // namespace
