// The chorus plug-in: its module, parameter table and record.
#include "dx8_suite.h"
#include "effects/chorus/chorus.h"
#include "modulation_cases.h"

#include <limits>

namespace {

// The fields are, in order: GUID, channel name, effect type, slot 0, child display texts, neutral
// and other values, and field kinds. 'u' fields (waveform and phase) store truncated integers, 'f'
// fields store raw floats. Then comes whether the setters compare, and the copy and assign
// callbacks.
const Dx8Plugin kChorus{
    "E4812C6F-05BA-4D97-8C3E-1B6A9F7205D8",
    "ChorusStream",
    BASS_FX_DX8_CHORUS,
    0,
    {"Mix (0/100)", "Depth(0/100)", "Feedback (-99/99", "Frequency (0/10)", "Waveform (0=Triangle/1=Sinus)",
     "Delay (0/20) ms", "Delay (0/4)"},
    {50.0f, 10.0f, 25.0f, 1.1f, 1.0f, 16.0f, 3.0f},
    {80.0f, 40.0f, -30.0f, 5.0f, 0.0f, 8.0f, 1.0f},
    "ffffufu",
    true,
    [](const Krn_Channel& c) {
      // The copy goes through the concrete type so the generic suite exercises this class's copy
      // constructor.
      return harness::ChannelPtr(new Oru_ChorusStream(static_cast<const Oru_ChorusStream&>(c)));
    },
    [](Krn_Channel& t, const Krn_Channel& s) {
      // The assignment likewise goes through the concrete class's copy assignment operator.
      static_cast<Oru_ChorusStream&>(t) = static_cast<const Oru_ChorusStream&>(s);
    },
};

// Runs every `Dx8PluginTest` case on this plug-in, with test names taken from `Dx8PluginName`.
INSTANTIATE_TEST_SUITE_P(Chorus, Dx8PluginTest, ::testing::Values(&kChorus), Dx8PluginName);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ChorusSetters, CompareClampStoreAndFlag) {
  // Each row is child, field before, delivered value, expected stored value, and whether the
  // effect is reinstalled. Mix and depth are clamped to 0 to 100, feedback to -99 to 99, frequency
  // to 0 to 10, and delay to 0 to 20. NaN passes the clamps unchanged.
  const FloatCase cases[] = {
      {0, 50.0f, 150.0f, 100.0f, true},
      {0, 150.0f, 150.0f, 100.0f, true},  // stays out of range: stores and raises every time
      {0, 60.0f, 60.0f, 60.0f, false},    // equal to the field
      {1, 10.0f, -5.0f, 0.0f, true},
      {2, 25.0f, -120.0f, -99.0f, true},
      {2, 25.0f, -99.0f, -99.0f, true},
      {2, 25.0f, 99.0f, 99.0f, true},
      {3, 1.1f, 12.0f, 10.0f, true},
      {5, 16.0f, 25.0f, 20.0f, true},
      {5, 16.0f, 20.0f, 20.0f, true},
      {5, 16.0f, -1.0f, 0.0f, true},
      {5, 16.0f, kNaN, kNaN, true},
      {5, kNaN, kNaN, kNaN, true},
  };
  ExpectCases(kChorus, cases);
}

// The shared waveform and phase cases apply to the two integer fields, 4 and 6.
TEST(ChorusSetters, WaveformAndPhaseSelectors) { ExpectCases(kChorus, kWaveformAndPhaseCases); }

TEST(ChorusRecord, CarriesTheSevenSettingsInOrder) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kChorus.guid);
  // Delay 12 lies inside 0 to 20 and phase 4.0 truncates to 4, so every value reaches the record
  // unclamped.
  harness::Settle(*channel, {70.0f, 30.0f, -45.0f, 2.5f, 0.0f, 12.0f, 4.0f}, stream.record);
  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  const auto record = effects[0].As<BASS_DX8_CHORUS>();
  EXPECT_EQ(70.0f, record.fWetDryMix);
  EXPECT_EQ(30.0f, record.fDepth);
  EXPECT_EQ(-45.0f, record.fFeedback);
  EXPECT_EQ(2.5f, record.fFrequency);
  EXPECT_EQ(0u, record.lWaveform);
  EXPECT_EQ(12.0f, record.fDelay);
  // The phase child's 4.0 arrives as the integer 4, which is `BASS_DX8_PHASE_180`.
  EXPECT_EQ(static_cast<DWORD>(BASS_DX8_PHASE_180), record.lPhase);
}

}  // namespace
