// Gain-shaping effects: the compressor's steady-state curve and look-ahead, the gargle's modulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bass.h"
#include "bassdsp/compressor.h"
#include "bassdsp/gargle.h"
#include "signal.h"

namespace {

// Fields in order are gain, attack, release, threshold, ratio and predelay. expected_gain_db is
// output RMS over input RMS, in dB.
struct CompressorCase {
  const char* name;
  float input_db;  // sine peak
  BASS_DX8_COMPRESSOR params;
  double expected_gain_db;
};

void PrintTo(const CompressorCase& c, std::ostream* os) { *os << c.name; }

class CompressorCurve : public ::testing::TestWithParam<CompressorCase> {};

TEST_P(CompressorCurve, SteadySineSettlesOnTheCurve) {
  const CompressorCase& c = GetParam();
  constexpr float kRate = 8000.0f;
  bassdsp::Compressor comp;
  comp.Init(kRate, 2);
  comp.SetParameters(&c.params);
  const size_t frames = static_cast<size_t>(1.5f * kRate);
  std::vector<float> audio = dsptest::Sine(440, kRate, frames, std::pow(10.0f, c.input_db / 20.0f), 2);
  // The input is copied before rendering because Render overwrites audio. Both channels carry the
  // same sine, so channel 1's output can be compared with channel 0's input.
  const std::vector<float> in = dsptest::Channel(audio, 2, 0);
  dsptest::Render(comp, audio, 2);
  const std::vector<float> out = dsptest::Channel(audio, 2, 1);
  // Only the last 4000 frames (0.5 s) are measured, after attack and release have settled. RMS
  // ignores the phase shift from predelay. For example, Defaults: -6 dB is 14 dB over -20, 14 / 3
  // = 4.67 gives an output of -15.33, so the gain is -9.33 dB.
  const double gain = dsptest::Db(dsptest::Rms(out, frames - 4000, frames) / dsptest::Rms(in, frames - 4000, frames));
  EXPECT_NEAR(gain, c.expected_gain_db, 1.0);
}

// Expected gain: above threshold the output level is threshold + excess / ratio.
INSTANTIATE_TEST_SUITE_P(
    Levels, CompressorCurve,
    ::testing::Values(
        CompressorCase{"Defaults", -6, {0, 10, 200, -20, 3, 4}, (-20 + 14.0 / 3) + 6},
        CompressorCase{"Ratio4", -6, {0, 10, 200, -20, 4, 4}, (-20 + 14.0 / 4) + 6},
        CompressorCase{"Limiter", -3, {0, 0.01f, 50, -40, 100, 0}, (-40 + 37.0 / 100) + 3},
        CompressorCase{"SlowAttackLongRelease", -10, {0, 500, 3000, -30, 2, 2}, (-30 + 20.0 / 2) + 10},
        CompressorCase{"MakeUpGain", -6, {12, 10, 200, -20, 4, 4}, (-20 + 14.0 / 4) + 6 + 12},
        CompressorCase{"QuietPassesAtUnity", -26, {0, 10, 200, -20, 3, 4}, 0},
        CompressorCase{"QuietWithMakeUp", -40, {-6, 10, 200, -20, 10, 4}, -6},
        CompressorCase{"RatioOneIsUnity", 0, {0, 10, 200, -60, 1, 4}, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Compressor, LookAheadDelaysTheAudioAndCatchesTheBurst) {
  constexpr float kRate = 48000.0f;
  bassdsp::Compressor comp;
  comp.Init(kRate, 1);
  // Attack 0.01 ms, ratio 100, threshold -20 dB and predelay 4 ms, which is 192 frames at 48000
  // Hz.
  const BASS_DX8_COMPRESSOR p{0, 0.01f, 500, -20, 100, 4};
  comp.SetParameters(&p);
  // Silence, then a full-scale DC burst: the gain is already down when it arrives.
  std::vector<float> audio(4000, 0.0f);
  std::fill(audio.begin() + 1000, audio.end(), 1.0f);
  comp.Process(audio.data(), audio.size());
  const size_t delay = 192;  // 4 ms
  // The last frame before the delayed burst is still silent.
  EXPECT_EQ(audio[1000 + delay - 1], 0.0f);
  // The first burst frame is already cut by more than 19 dB, because the detector saw it 192
  // frames earlier.
  EXPECT_LT(dsptest::Db(audio[1000 + delay]), -19.0);
  // Steady state: 0 dB input is 20 dB over the threshold, and 20 / 100 gives -20 + 0.2 = -19.8 dB.
  EXPECT_NEAR(dsptest::Db(audio.back()), -20.0 + 20.0 / 100, 0.1);
}

// shape 0 is checked as a triangle and shape 1 as a square.
struct GargleCase {
  DWORD rate_hz;
  DWORD shape;
  float sample_rate;
};

class GargleEnvelope : public ::testing::TestWithParam<GargleCase> {};

TEST_P(GargleEnvelope, ModulatesAtTheRateWithItsShape) {
  const GargleCase& c = GetParam();
  bassdsp::Gargle gargle;
  gargle.Init(c.sample_rate, 1);
  const BASS_DX8_GARGLE p{c.rate_hz, c.shape};
  gargle.SetParameters(&p);
  // A constant input turns the output into the modulating envelope itself.
  const size_t frames = static_cast<size_t>(c.sample_rate * (c.rate_hz < 5 ? 3.0f : 0.5f));
  std::vector<float> env(frames, 1.0f);
  dsptest::Render(gargle, env, 1, 333);

  EXPECT_NEAR(dsptest::CrossingRate(env, c.sample_rate), c.rate_hz, 0.01 * c.rate_hz);
  const auto [lo, hi] = std::minmax_element(env.begin(), env.end());
  EXPECT_NEAR(*lo, 0.0f, 0.02f);
  EXPECT_NEAR(*hi, 1.0f, 0.02f);
  double mean = 0.0;
  size_t between = 0;
  for (float v : env) {
    mean += v;
    between += (v > 0.05f && v < 0.95f) ? 1 : 0;
  }
  // Both a triangle and a square from 0 to 1 average 0.5 over whole cycles.
  EXPECT_NEAR(mean / frames, 0.5, 0.02);
  const double between_share = static_cast<double>(between) / frames;
  if (c.shape == 0) {
    EXPECT_NEAR(between_share, 0.9, 0.03);  // a triangle spends 90 % of its time in 5..95 %
  } else {
    EXPECT_EQ(between_share, 0.0);  // a square is only ever on or off
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, GargleEnvelope,
                         ::testing::Values(GargleCase{1, 0, 8000}, GargleCase{20, 0, 8000},
                                           GargleCase{20, 1, 8000}, GargleCase{333, 1, 8000},
                                           GargleCase{1000, 0, 48000}, GargleCase{1000, 1, 48000}));

}  // namespace
