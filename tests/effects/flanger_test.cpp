// The flanger plug-in: its module, parameter table and record, and its slot beside
// the chorus's.
#include "dx8_suite.h"
#include "effects/flanger/flanger.h"
#include "modulation_cases.h"

#include <limits>

namespace {

// Slot 4 and seven children; the "ffffufu" pattern makes waveform (child 4) and phase (child 6)
// unsigned fields, and compares is true, so a value equal to the field should store nothing and
// raise nothing.
const Dx8Plugin kFlanger{
    "0F3C9D82-61E7-4E38-A4C0-93D25E7B18A6",
    "FlangerStream",
    BASS_FX_DX8_FLANGER,
    4,
    {"Mix (0/100)%", "Depth (0/100)%", "Feedback (-99/99)", "Frequency LFO (0/10)", "Waveform (0/1)",
     "Delay (0/4) ms", "Phase (0/4)"},
    {50.0f, 100.0f, -50.0f, 0.25f, 1.0f, 2.0f, 2.0f},
    {80.0f, 40.0f, 30.0f, 5.0f, 0.0f, 1.0f, 4.0f},
    "ffffufu",
    true,
    [](const Krn_Channel& c) {
      // The static_cast does no check, so source must really be an Oru_FlangerStream.
      return harness::ChannelPtr(new Oru_FlangerStream(static_cast<const Oru_FlangerStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      static_cast<Oru_FlangerStream&>(t) = static_cast<const Oru_FlangerStream&>(s);
    },
};

INSTANTIATE_TEST_SUITE_P(Flanger, Dx8PluginTest, ::testing::Values(&kFlanger), Dx8PluginName);

// A NaN compares unequal to everything, itself included, so the NaN rows below store and raise
// even when the field already holds NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(FlangerSetters, CompareClampStoreAndFlag) {
  // The setter compares with the stored field, not the previous child value. In {5, 10, 10, 4,
  // true} the field holds the clamped 4 and the new 10 differs from it, so 4 is stored again and
  // the effect is reinstalled. In {5, 3, 3, 3, false} the field already holds 3.
  const FloatCase cases[] = {
      // delay: 0 to 4, not the chorus's 20
      {5, 2.0f, 10.0f, 4.0f, true},
      {5, 10.0f, 10.0f, 4.0f, true},  // stays out of range: stores and raises every time
      {5, 2.0f, 3.5f, 3.5f, true},
      {5, 2.0f, 4.0f, 4.0f, true},
      {5, 2.0f, -1.0f, 0.0f, true},
      {5, 3.0f, 3.0f, 3.0f, false},  // equal to the field
      {2, -50.0f, 120.0f, 99.0f, true},
      {2, -50.0f, -99.0f, -99.0f, true},
      {3, 0.25f, -2.0f, 0.0f, true},
      {0, 50.0f, 100.0f, 100.0f, true},
      {1, 100.0f, 101.0f, 100.0f, true},
      {1, 100.0f, kNaN, kNaN, true},
      {1, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kFlanger, cases);
}

// This shared table also runs for the chorus.
TEST(FlangerSetters, WaveformAndPhaseSelectors) { ExpectCases(kFlanger, kWaveformAndPhaseCases); }

TEST(FlangerRecord, CarriesTheSevenSettingsInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kFlanger.guid);
  harness::Settle(*channel, {70.0f, 30.0f, 45.0f, 2.5f, 0.0f, 3.0f, 1.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_FLANGER>();
  EXPECT_EQ(70.0f, record.fWetDryMix);
  EXPECT_EQ(30.0f, record.fDepth);
  EXPECT_EQ(45.0f, record.fFeedback);
  EXPECT_EQ(2.5f, record.fFrequency);
  EXPECT_EQ(0u, record.lWaveform);
  EXPECT_EQ(3.0f, record.fDelay);
  // The phase child's 1.0 truncates to 1, which the record carries as BASS_DX8_PHASE_NEG_90.
  EXPECT_EQ(static_cast<DWORD>(BASS_DX8_PHASE_NEG_90), record.lPhase);
}

// The twins share their record but not their slot: replacing the flanger leaves
// the chorus on the stream.
TEST(FlangerAndChorus, KeepSeparateSlotsOnOneStream) {
  harness::Stream stream;
  harness::ChannelPtr chorus = harness::Create("E4812C6F-05BA-4D97-8C3E-1B6A9F7205D8");
  harness::ChannelPtr first = harness::Create(kFlanger.guid);
  harness::ChannelPtr second = harness::Create(kFlanger.guid);
  vorlix::CallStreamOperation(chorus.get(), &stream.record);
  // The chorus installs first, so its handle is read from fx[0] before either flanger runs.
  const HFX chorus_fx = stream.record.fx[0];
  vorlix::CallStreamOperation(first.get(), &stream.record);
  // Both flangers use slot 4, so the second replaces the first and the stream ends with two
  // effects, not three.
  vorlix::CallStreamOperation(second.get(), &stream.record);

  ASSERT_NE(0u, chorus_fx);
  EXPECT_EQ(chorus_fx, stream.record.fx[0]);
  const auto effects = stream.Effects();
  ASSERT_EQ(2u, effects.size());
  EXPECT_EQ(chorus_fx, effects[0].handle);
  EXPECT_EQ(static_cast<DWORD>(BASS_FX_DX8_CHORUS), effects[0].type);
  EXPECT_EQ(stream.record.fx[4], effects[1].handle);
  EXPECT_EQ(static_cast<DWORD>(BASS_FX_DX8_FLANGER), effects[1].type);
}

}  // namespace
