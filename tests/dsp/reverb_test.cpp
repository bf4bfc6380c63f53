// Music reverb: decay time from the impulse response, the high-frequency decay where the ratio
// puts it, level kept at every mix and time, early density without ringing, dry/wet balance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bass.h"
#include "bassdsp/biquad.h"
#include "bassdsp/reverb.h"
#include "signal.h"

namespace {

std::vector<float> ImpulseResponse(const BASS_DX8_REVERB& p, float rate, double seconds) {
  bassdsp::Reverb reverb;
  reverb.Init(rate, 2);
  reverb.SetParameters(&p);
  std::vector<float> audio(2 * static_cast<size_t>(seconds * rate), 0.0f);
  audio[0] = audio[1] = 1.0f;
  dsptest::Render(reverb, audio, 2, 512);
  return dsptest::Channel(audio, 2, 0);
}

class ReverbTime : public ::testing::TestWithParam<float> {};

TEST_P(ReverbTime, ImpulseFallsSixtyDecibelsInTheReverbTime) {
  const float ms = GetParam();
  const BASS_DX8_REVERB p{0, 0, ms, 0.999f};
  const std::vector<float> h = ImpulseResponse(p, 8000, 1.2 * ms / 1000 + 0.2);
  EXPECT_EQ(h[0], 0.0f);  // 0 dB mix is all wet: no direct sound
  EXPECT_NEAR(dsptest::DecayTime(h, 8000), ms / 1000.0, 0.2 * ms / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Times, ReverbTime, ::testing::Values(100.0f, 300.0f, 1000.0f, 3000.0f));

// A rate and the reverb's time and high-frequency ratio.
struct Setting {
  float rate;
  float ms;
  float ratio;
};

void PrintTo(const Setting& c, std::ostream* os) { *os << c.rate << " Hz, " << c.ms << " ms, ratio " << c.ratio; }

class HighFrequencyRatio : public ::testing::TestWithParam<Setting> {};

// 1 kHz and below keep the reverb time; the octave at 8 kHz decays in ratio times it, at any
// rate (the crossover is a frequency, not a share of the rate).
TEST_P(HighFrequencyRatio, HighsDecayInRatioTimesTheReverbTime) {
  const Setting& c = GetParam();
  const double seconds = c.ms / 1000.0;
  const std::vector<float> h = ImpulseResponse({0, 0, c.ms, c.ratio}, c.rate, 1.3 * seconds + 0.3);
  for (double hz : {500.0, 1000.0}) {
    EXPECT_NEAR(dsptest::DecayTime(dsptest::OctaveBand(h, c.rate, hz), c.rate), seconds, 0.1 * seconds) << hz << " Hz";
  }
  const std::vector<float> highs = dsptest::OctaveBand(h, c.rate, 8000);
  if (c.ratio * seconds >= 0.1) {
    EXPECT_NEAR(dsptest::DecayTime(highs, c.rate), c.ratio * seconds, 0.2 * c.ratio * seconds);
  } else {
    // Too short to follow: the highs are gone before the first echo comes back.
    const std::vector<float> mids = dsptest::OctaveBand(h, c.rate, 1000);
    EXPECT_LT(dsptest::Db(dsptest::Rms(highs, 0, h.size()) / dsptest::Rms(mids, 0, h.size())), -40.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, HighFrequencyRatio,
                         ::testing::Values(Setting{44100, 1000, 0.1f}, Setting{96000, 1000, 0.1f},
                                           Setting{44100, 2000, 0.1f}, Setting{96000, 2000, 0.1f},
                                           Setting{44100, 3000, 0.25f}, Setting{48000, 2000, 0.5f},
                                           Setting{96000, 3000, 0.5f}, Setting{44100, 1000, 0.999f},
                                           Setting{44100, 1000, 0.001f}, Setting{96000, 1000, 0.001f}));

struct LevelCase {
  float rate;
  int channels;
  bool alike;  // both channels carry the same noise
  float ms;
  float ratio;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.rate << " Hz, " << c.channels << (c.alike ? " alike" : "") << " channels, " << c.ms << " ms, ratio " << c.ratio;
}

class ReverbLevel : public ::testing::TestWithParam<LevelCase> {};

// Fully wet, half and half, or nearly dry: steady noise leaves at the level it came in.
TEST_P(ReverbLevel, SteadyNoiseKeepsItsLevelAtEveryMix) {
  const LevelCase& c = GetParam();
  const size_t frames = static_cast<size_t>((2.0 * c.ms / 1000.0 + 1.0) * c.rate);
  const size_t settled = frames - static_cast<size_t>(0.5 * c.rate);
  std::vector<float> in = dsptest::Noise(frames, 0.28f, c.channels, 11);
  if (c.alike) {
    for (size_t n = 0; n < frames; ++n) in[2 * n + 1] = in[2 * n];
  }
  for (float mix : {0.0f, -3.0f, -10.0f, -96.0f}) {
    bassdsp::Reverb reverb;
    reverb.Init(c.rate, c.channels);
    const BASS_DX8_REVERB p{0, mix, c.ms, c.ratio};
    reverb.SetParameters(&p);
    std::vector<float> out = in;
    dsptest::Render(reverb, out, c.channels);
    const double gain = dsptest::Rms(out, settled * c.channels, out.size()) / dsptest::Rms(in, settled * c.channels, in.size());
    EXPECT_NEAR(dsptest::Db(gain), 0.0, 2.0) << "mix " << mix;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, ReverbLevel,
                         ::testing::Values(LevelCase{44100, 2, false, 1000, 0.001f},  // the defaults
                                           LevelCase{44100, 2, true, 1000, 0.001f},
                                           LevelCase{44100, 1, false, 1000, 0.001f},
                                           LevelCase{44100, 2, false, 3000, 0.999f},
                                           LevelCase{44100, 1, false, 3000, 0.5f},
                                           LevelCase{96000, 2, false, 300, 0.1f},
                                           LevelCase{44100, 2, true, 100, 0.999f},
                                           LevelCase{44100, 1, false, 10, 0.5f},
                                           LevelCase{96000, 1, false, 0.001f, 0.001f}));

class ReverbDensity : public ::testing::TestWithParam<Setting> {};

// A transient comes back as a dense wash within 80 ms rather than as grainy single echoes,
// and the diffusion that makes it so does not ring: no line of the tail's spectrum stands
// 12 dB above its neighbourhood. Judged over the audible band, as at 44.1 kHz.
TEST_P(ReverbDensity, DenseWithinEightyMillisecondsWithoutRinging) {
  const Setting& c = GetParam();
  std::vector<float> h = ImpulseResponse({0, 0, c.ms, c.ratio}, c.rate, 0.5);
  bassdsp::Biquad a, b;
  a.SetCoefficients(bassdsp::BiquadCoefficients::LowPass(c.rate, 20000, 0.7071f));
  b.SetCoefficients(bassdsp::BiquadCoefficients::LowPass(c.rate, 20000, 0.7071f));
  for (float& v : h) v = b.Process(a.Process(v));
  const double dense = dsptest::EchoDensityTime(h, c.rate, 0.9);
  EXPECT_GT(dense, 0.0);
  EXPECT_LT(dense, 0.080);
  const std::vector<float> tail(h.begin() + static_cast<size_t>(0.1 * c.rate), h.begin() + static_cast<size_t>(0.4 * c.rate));
  EXPECT_LT(dsptest::SpectralPeakDb(tail, c.rate, 100, 16000), 12.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, ReverbDensity,
                         ::testing::Values(Setting{44100, 1000, 0.001f}, Setting{44100, 3000, 0.999f},
                                           Setting{44100, 300, 0.5f}, Setting{96000, 1000, 0.001f},
                                           Setting{96000, 3000, 0.999f}, Setting{96000, 300, 0.5f}));

TEST(Reverb, MixAndInputGainSetTheDryPart) {
  constexpr float kRate = 8000.0f;
  const std::vector<float> in = dsptest::Noise(4000, 0.5f, 2, 3);
  for (const BASS_DX8_REVERB& p : {BASS_DX8_REVERB{0, -96, 1000, 0.5f}, BASS_DX8_REVERB{-6, -96, 1000, 0.5f}}) {
    bassdsp::Reverb reverb;
    reverb.Init(kRate, 2);
    reverb.SetParameters(&p);
    std::vector<float> out = in;
    dsptest::Render(reverb, out, 2);
    const float gain = std::pow(10.0f, p.fInGain / 20.0f);
    double err = 0.0;
    for (size_t i = 0; i < in.size(); ++i) err = std::max(err, std::fabs(static_cast<double>(out[i] - gain * in[i])));
    EXPECT_LT(err, 1e-3) << "input gain " << p.fInGain;  // -96 dB of wet is all that's added
  }
}

}  // namespace
