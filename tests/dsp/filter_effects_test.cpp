// Filter-based effects: the parametric band's gain and reach; the distortion's harmonic growth
// with edge, and how little of what it adds folds back below the Nyquist frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bass.h"
#include "bassdsp/distortion.h"
#include "bassdsp/param_eq.h"
#include "signal.h"

namespace {

// One parametric band case: the sample rate, the record given to SetParameters, the tone frequency
// to probe and the gain in dB expected there.
struct EqCase {
  const char* name;
  float rate;
  BASS_DX8_PARAMEQ params;
  double probe_hz;
  double expected_db;
};

// Lets the test runner print a failing case by its name rather than as raw bytes.
void PrintTo(const EqCase& c, std::ostream* os) { *os << c.name; }

class ParamEqGain : public ::testing::TestWithParam<EqCase> {};

// Renders half a second of a 0.1 tone through the band and measures the gain from the second half
// only, so the filter's start-up transient stays out of the result; each channel must be within
// 0.5 dB of the expected gain.
TEST_P(ParamEqGain, ToneGainMatchesTheBand) {
  const EqCase& c = GetParam();
  bassdsp::ParamEq eq;
  eq.Init(c.rate, 2);
  eq.SetParameters(&c.params);
  const size_t frames = static_cast<size_t>(c.rate / 2);
  std::vector<float> audio = dsptest::Sine(c.probe_hz, c.rate, frames, 0.1f, 2);
  // Copied before Render, which works in place; both channels' gains are taken against this
  // left-channel input.
  const std::vector<float> in = dsptest::Channel(audio, 2, 0);
  dsptest::Render(eq, audio, 2);
  for (int ch = 0; ch < 2; ++ch) {
    const std::vector<float> out = dsptest::Channel(audio, 2, ch);
    const std::vector<float> tail_out(out.begin() + frames / 2, out.end());
    const std::vector<float> tail_in(in.begin() + frames / 2, in.end());
    const double gain = dsptest::Db(dsptest::ToneAmplitude(tail_out, c.probe_hz, c.rate) /
                                    dsptest::ToneAmplitude(tail_in, c.probe_hz, c.rate));
    EXPECT_NEAR(gain, c.expected_db, 0.5) << "channel " << ch;
  }
}

// Each record lists its centre in Hz, its bandwidth and its gain in dB, in the order of the
// BASS_DX8_PARAMEQ members; a 2-wide band probed two octaves from its centre is expected to leave
// the tone flat.
INSTANTIATE_TEST_SUITE_P(
    Bands, ParamEqGain,
    ::testing::Values(EqCase{"BoostAtCentre", 44100, {1000, 12, 12}, 1000, 12},
                      EqCase{"CutAtCentre", 44100, {8000, 12, -15}, 8000, -15},
                      EqCase{"WideBoostHighCentre", 48000, {16000, 36, 15}, 16000, 15},
                      EqCase{"NarrowBandTwoOctavesUp", 44100, {1000, 2, 15}, 4000, 0},
                      EqCase{"NarrowBandTwoOctavesDown", 44100, {1000, 2, -15}, 250, 0},
                      EqCase{"FlatAtZeroGain", 44100, {1000, 36, 0}, 1000, 0},
                      // At 8 kHz a centre above 2667 Hz is brought down to a third of the rate.
                      EqCase{"CentreHeldAtThirdOfRate", 8000, {8000, 12, 12}, 8000.0 / 3, 12}),
    [](const auto& test) { return std::string(test.param.name); });

// A burst of noise, then silence: the band's ringing must fall to exact zero without
// passing through subnormal values, which are slow on x86 and would be written out.
struct EqTailCase {
  const char* name;
  float rate;
  BASS_DX8_PARAMEQ params;
};
void PrintTo(const EqTailCase& c, std::ostream* os) { *os << c.name; }

class ParamEqTail : public ::testing::TestWithParam<EqTailCase> {};

// The test runs once in mono and once in stereo, because each layout can take its own processing
// path.
TEST_P(ParamEqTail, BurstThenSilenceWritesNoSubnormalSample) {
  const EqTailCase& c = GetParam();
  for (int channels : {1, 2}) {
    bassdsp::ParamEq eq;
    eq.Init(c.rate, channels);
    eq.SetParameters(&c.params);
    const auto burst = static_cast<size_t>(c.rate / 10);
    std::vector<float> audio = dsptest::Noise(burst, 0.5f, channels, 3);
    // Appends two seconds of silence after the 0.1 s burst; at 44100 Hz that is 88200 frames per
    // channel.
    audio.resize(audio.size() + 2 * static_cast<size_t>(c.rate) * static_cast<size_t>(channels), 0.0f);
    dsptest::Render(eq, audio, channels, 512);
    size_t subnormal = 0;
    for (const float v : audio) subnormal += std::fpclassify(v) == FP_SUBNORMAL ? 1 : 0;
    EXPECT_EQ(0u, subnormal) << channels << " channels";
    EXPECT_EQ(0.0f, audio.back()) << "the ringing ends in silence";
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, ParamEqTail,
                         ::testing::Values(EqTailCase{"BoostAtDefaultCentre", 44100, {8000, 12, 15}},
                                           EqTailCase{"WideBoostHighCentre", 44100, {16000, 36, 15}},
                                           EqTailCase{"CutAtDefaultCentre", 44100, {8000, 12, -15}}),
                         [](const auto& test) { return std::string(test.param.name); });

double HarmonicRatioDb(float edge) {
  constexpr float kRate = 16000.0f, kTone = 400.0f;
  bassdsp::Distortion dist;
  dist.Init(kRate, 1);
  // Starting from the default record makes edge the only value that changes between calls.
  BASS_DX8_DISTORTION p = bass_fx::DefaultRecord<BASS_DX8_DISTORTION>(BASS_FX_DX8_DISTORTION);
  p.fEdge = edge;
  dist.SetParameters(&p);
  std::vector<float> audio = dsptest::Sine(kTone, kRate, 8000, 0.5f, 1);
  dsptest::Render(dist, audio, 1);
  // The first 2000 frames (0.125 s) are skipped, so the filters have settled before measuring.
  const std::vector<float> tail(audio.begin() + 2000, audio.end());
  const double fundamental = dsptest::ToneAmplitude(tail, kTone, kRate);
  double harmonics = 0.0;
  // The ninth harmonic is 3600 Hz, which stays below the 8 kHz Nyquist frequency, so every
  // harmonic summed here is a real one.
  for (int k = 2; k <= 9; ++k) harmonics += std::pow(dsptest::ToneAmplitude(tail, k * kTone, kRate), 2);
  return dsptest::Db(std::sqrt(harmonics) / fundamental);
}

// Each edge step must raise the harmonic ratio by more than 1 dB over the step before it, so the
// growth is strictly monotonic.
TEST(Distortion, HarmonicContentGrowsWithEdge) {
  double previous = HarmonicRatioDb(0);
  EXPECT_LT(previous, -60.0);  // no edge, no distortion
  for (float edge : {10.0f, 25.0f, 50.0f, 75.0f, 100.0f}) {
    const double ratio = HarmonicRatioDb(edge);
    EXPECT_GT(ratio, previous + 1.0) << "edge " << edge;
    previous = ratio;
  }
  EXPECT_GT(previous, -12.0);  // full edge is plainly distorted
}

TEST(Distortion, GainAndPreLowPassShapeTheLevel) {
  constexpr float kRate = 44100.0f;
  auto level = [&](float gain_db, float cutoff, double tone) {
    bassdsp::Distortion dist;
    dist.Init(kRate, 1);
    // The fields are gain, edge, post-EQ centre, post-EQ bandwidth and pre-low-pass cutoff; with
    // an edge of 0 the shaper adds almost nothing, so only gain and cutoff set the level.
    const BASS_DX8_DISTORTION p{gain_db, 0, 2400, 2400, cutoff};
    dist.SetParameters(&p);
    std::vector<float> audio = dsptest::Sine(tone, kRate, 8820, 0.5f, 1);
    dsptest::Render(dist, audio, 1);
    const std::vector<float> tail(audio.begin() + 4410, audio.end());
    // The level is read over the last 4410 frames (0.1 s) and measured against the 0.5 input
    // amplitude.
    return dsptest::Db(dsptest::ToneAmplitude(tail, tone, kRate) / 0.5);
  };
  EXPECT_NEAR(level(-18, 8000, 200), -18, 0.2);
  EXPECT_NEAR(level(0, 8000, 200), 0, 0.2);
  // Two octaves above a 1 kHz cutoff a second-order low-pass is down about 24 dB.
  EXPECT_NEAR(level(0, 1000, 4000), -24.5, 1.5);
}

struct AliasCase {
  const char* name;
  float rate;
  double tone;
  float edge;
  float amplitude;
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }

class DistortionAliasing : public ::testing::TestWithParam<AliasCase> {};

// The harmonics of a hard-driven shaper reach far above the Nyquist frequency; whatever
// folds back lands between the harmonics, where the ear hears it as a foreign tone.
TEST_P(DistortionAliasing, FoldedBackEnergyStaysSixtyDecibelsBelowTheTone) {
  const AliasCase& c = GetParam();
  bassdsp::Distortion dist;
  dist.Init(c.rate, 2);
  BASS_DX8_DISTORTION p = bass_fx::DefaultRecord<BASS_DX8_DISTORTION>(BASS_FX_DX8_DISTORTION);
  p.fEdge = c.edge;
  dist.SetParameters(&p);
  // One second of stereo tone; the first quarter is dropped before measuring what folded back.
  const size_t frames = static_cast<size_t>(c.rate);
  std::vector<float> audio = dsptest::Sine(c.tone, c.rate, frames, c.amplitude, 2);
  dsptest::Render(dist, audio, 2);
  for (int ch = 0; ch < 2; ++ch) {
    const std::vector<float> out = dsptest::Channel(audio, 2, ch);
    const std::vector<float> steady(out.begin() + frames / 4, out.end());
    EXPECT_LT(dsptest::AliasedDb(steady, c.tone, c.rate), -60.0) << "channel " << ch;
  }
}

// At 44100 Hz the 30 kHz third harmonic of a 10 kHz tone folds down to 14100 Hz, which falls
// between the true harmonics at 10 and 20 kHz. Higher rates and the default edge of 15 cover the
// gentler cases.
INSTANTIATE_TEST_SUITE_P(
    Tones, DistortionAliasing,
    ::testing::Values(AliasCase{"TenKilohertzFullEdge", 44100, 10000, 100, 0.5f},
                      AliasCase{"TenKilohertzFullEdgeFullScale", 44100, 10000, 100, 1.0f},
                      AliasCase{"FiveKilohertzFullEdge", 44100, 5000, 100, 0.5f},
                      AliasCase{"TenKilohertzDefaultEdge", 44100, 10000, 15, 0.5f},
                      AliasCase{"TenKilohertzFullEdgeAt48k", 48000, 10000, 100, 0.5f},
                      AliasCase{"TenKilohertzFullEdgeAt96k", 96000, 10000, 100, 0.5f},
                      AliasCase{"FiveKilohertzFullEdgeAt96k", 96000, 5000, 100, 0.5f},
                      AliasCase{"FiveKilohertzFullEdgeAt192k", 192000, 5000, 100, 0.5f}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
