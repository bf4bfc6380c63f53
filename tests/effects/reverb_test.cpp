// The reverb plug-in: its module, parameter table and record.
#include "dx8_suite.h"
#include "effects/reverb/reverb.h"

#include <limits>

namespace {

const Dx8Plugin kReverb{
    "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3",
    "ReverbStream",
    BASS_FX_DX8_REVERB,
    7,
    {"Gain (-96/0)Db", "Mix (-96/0)Db", "Time (0.001/3000)ms", "HighFrequecyRT Ratio (0.001/0.999)"},
    {0.0f, 0.0f, 1000.0f, 0.001f},
    {-12.0f, -6.0f, 2500.0f, 0.5f},
    "ffff",
    true,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_ReverbStream(static_cast<const Oru_ReverbStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_ReverbStream&>(t) = static_cast<const Oru_ReverbStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Reverb, Dx8PluginTest, ::testing::Values(&kReverb), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ReverbSetters, CompareClampStoreAndFlag) {
  const FloatCase cases[] = {
      // gain and mix: -96 to 0
      {0, 0.0f, -120.0f, -96.0f, true},
      {0, -120.0f, -120.0f, -96.0f, true},  // stays out of range: stores and raises every time
      {0, 0.0f, -96.0f, -96.0f, true},
      {0, -10.0f, -10.0f, -10.0f, false},   // equal to the field
      {1, 0.0f, 3.0f, 0.0f, true},
      {1, 0.0f, -0.5f, -0.5f, true},
      // time: 0 to 3000, below the text's 0.001 stored as it is
      {2, 1000.0f, 0.0005f, 0.0005f, true},
      {2, 1000.0f, -5.0f, 0.0f, true},
      {2, 1000.0f, 4000.0f, 3000.0f, true},
      {2, 3000.0f, 3000.0f, 3000.0f, false},
      // ratio: the single-precision floats nearest 0.001 and 0.999
      {3, 0.5f, 0.001f, 0.001f, true},
      {3, 0.5f, 0.999f, 0.999f, true},
      {3, 0.5f, 1.0f, 0.999f, true},
      {3, 0.5f, 0.0f, 0.001f, true},
      // not a number equals nothing: stored unclamped, raising every time
      {3, 0.5f, kNaN, kNaN, true},
      {3, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kReverb, cases);
}

TEST(ReverbRecord, CarriesGainMixTimeRatioInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kReverb.guid);
  harness::Settle(*channel, {-20.0f, -3.0f, 1500.0f, 0.25f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_REVERB>();
  EXPECT_EQ(-20.0f, record.fInGain);
  EXPECT_EQ(-3.0f, record.fReverbMix);
  EXPECT_EQ(1500.0f, record.fReverbTime);
  EXPECT_EQ(0.25f, record.fHighFreqRTRatio);
}

}  // namespace
