// The parametric equaliser plug-in: its module, parameter table, its starting -1.0
// and record.
#include "dx8_suite.h"
#include "effects/parameq/parameq.h"

#include <limits>

namespace {

// The fields start at -1.0, which the library refuses; since the setters do not
// compare, the suite only needs child values the library accepts, here its defaults.
const Dx8Plugin kParamEq{
    "6C07F3B9-2D84-4A1E-BC65-0E9F71A348D2",
    "ParamEQStream",
    BASS_FX_DX8_PARAMEQ,
    6,
    {"Center Freq. (80-16000)", "BandWidth (1-36)", "Gain (-15/15)"},
    {8000.0f, 12.0f, 0.0f},
    {1000.0f, 6.0f, -6.0f},
    "fff",
    false,
    [](const Krn_Channel& c) {
      return harness::ChannelPtr(new Oru_channelParamEQ(static_cast<const Oru_channelParamEQ&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_channelParamEQ&>(t) = static_cast<const Oru_channelParamEQ&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(ParamEq, Dx8PluginTest, ::testing::Values(&kParamEq), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every call clamps, stores and raises: there is no comparison, even with an equal value.
TEST(ParamEqSetters, ClampStoreAndAlwaysRaise) {
  const FloatCase cases[] = {
      {0, 8000.0f, 50.0f, 80.0f, true},
      {0, 8000.0f, 20000.0f, 16000.0f, true},
      {0, 8000.0f, 80.0f, 80.0f, true},
      {0, 8000.0f, 16000.0f, 16000.0f, true},
      {1, 12.0f, 0.5f, 1.0f, true},
      {1, 12.0f, 40.0f, 36.0f, true},
      {1, 12.0f, 12.0f, 12.0f, true},
      {2, 0.0f, -20.0f, -15.0f, true},
      {2, 0.0f, 20.0f, 15.0f, true},
      {2, 0.0f, -1.0f, -1.0f, true},
      {2, 0.0f, kNaN, kNaN, true},
  };
  ExpectCases(kParamEq, cases);
}

TEST(ParamEqRecord, CarriesCenterBandwidthGain) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kParamEq.guid);
  harness::Settle(*channel, {2500.0f, 4.0f, -9.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_PARAMEQ>();
  EXPECT_EQ(2500.0f, record.fCenter);
  EXPECT_EQ(4.0f, record.fBandwidth);
  EXPECT_EQ(-9.0f, record.fGain);
}

// A missing child hands its starting -1.0 to the library, which refuses the whole
// record: the new effect keeps its defaults and the plug-in reports nothing.
TEST(ParamEqRecord, MissingChildSendsMinusOneWhichTheLibraryRefuses) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kParamEq.guid);
  channel->RemoveChild(1);
  channel->SetChildValue(0, 1000.0f);
  channel->SetChildValue(2, 6.0f);

  vorlix::CallStreamOperation(channel.get(), &stream.record);
  EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());

  EXPECT_EQ(-1.0f, harness::Field(*channel, 1));
  EXPECT_EQ(1000.0f, harness::Field(*channel, 0));
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  EXPECT_EQ(stream.record.fx[6], effects[0].handle);
  const auto record = effects[0].As<BASS_DX8_PARAMEQ>();
  EXPECT_EQ(8000.0f, record.fCenter);
  EXPECT_EQ(12.0f, record.fBandwidth);
  EXPECT_EQ(0.0f, record.fGain);
}

}  // namespace
