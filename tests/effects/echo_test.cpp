// The echo plug-in: its module, parameter table, pan-delay switch and record.
#include "dx8_suite.h"
#include "effects/echo/echo.h"

#include <limits>

namespace {

const Dx8Plugin kEcho{
    "D92E4718-A35C-4E01-97EA-30C0B3D2E47A",
    "EchoStream",
    BASS_FX_DX8_ECHO,
    3,
    {"Mix (0/100)", "Feedback (0/100)", "LeftDelay (1/2000)ms", "Rightdelay (1/2000)ms", "Pan delay (0/1)"},
    {50.0f, 50.0f, 333.0f, 333.0f, 0.0f},
    {30.0f, 40.0f, 100.0f, 200.0f, 1.0f},
    "ffffu",
    true,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_EchoStream(static_cast<const Oru_EchoStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_EchoStream&>(t) = static_cast<const Oru_EchoStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Echo, Dx8PluginTest, ::testing::Values(&kEcho), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(EchoSetters, CompareClampStoreAndFlag) {
  const FloatCase cases[] = {
      // delays: 0 to 333, although the texts say 1 to 2000
      {2, 333.0f, 500.0f, 333.0f, true},
      {2, 500.0f, 500.0f, 333.0f, true},  // stays out of range: stores and raises every time
      {3, 2000.0f, 2000.0f, 333.0f, true},
      {2, 333.0f, 0.5f, 0.5f, true},
      {3, 333.0f, -3.0f, 0.0f, true},
      {3, 100.0f, 333.0f, 333.0f, true},
      {3, 333.0f, 333.0f, 333.0f, false},  // equal to the field
      {0, 50.0f, 150.0f, 100.0f, true},
      {1, 50.0f, -5.0f, 0.0f, true},
      {0, 50.0f, kNaN, kNaN, true},
      {0, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kEcho, cases);
}

// On only for exactly 1.0, and compared after that conversion.
TEST(EchoSetters, PanDelayIsOnOnlyForExactlyOne) {
  const IntegerCase cases[] = {
      {4, 0.0f, 1.0f, 1, true},
      {4, 1.0f, 0.999f, 0, true},
      {4, 1.0f, 2.0f, 0, true},
      {4, 1.0f, -1.0f, 0, true},
      {4, 1.0f, 0.0f, 0, true},
      {4, 1.0f, kNaN, 0, true},
      {4, 0.0f, 0.5f, 0, false},  // both off: no change
      {4, 2.0f, 2.0f, 0, false},  // off stays off: raises at most once
      {4, 0.0f, kNaN, 0, false},
      {4, 1.0f, 1.0f, 1, false},
  };
  ExpectCases(kEcho, cases);
}

TEST(EchoRecord, CarriesTheFiveSettingsInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kEcho.guid);
  harness::Settle(*channel, {25.0f, 60.0f, 120.0f, 240.0f, 1.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_ECHO>();
  EXPECT_EQ(25.0f, record.fWetDryMix);
  EXPECT_EQ(60.0f, record.fFeedback);
  EXPECT_EQ(120.0f, record.fLeftDelay);
  EXPECT_EQ(240.0f, record.fRightDelay);
  EXPECT_EQ(1, record.lPanDelay);
}

}  // namespace
