// Music reverb: decay time from the impulse response, faster high-frequency decay, dry/wet balance.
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

std::vector<float> Filtered(std::vector<float> x, const bassdsp::BiquadCoefficients& c) {
  bassdsp::Biquad a, b;  // two in series for a steeper band edge
  a.SetCoefficients(c);
  b.SetCoefficients(c);
  for (float& v : x) v = b.Process(a.Process(v));
  return x;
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

struct BandDecay {
  double low, high;
};

BandDecay MeasureBands(const std::vector<float>& h, float rate) {
  using bassdsp::BiquadCoefficients;
  return {dsptest::DecayTime(Filtered(h, BiquadCoefficients::LowPass(rate, 300, 0.7071f)), rate),
          dsptest::DecayTime(Filtered(h, BiquadCoefficients::HighPass(rate, 4000, 0.7071f)), rate)};
}

TEST(Reverb, SmallHighFrequencyRatioShortensTheHighs) {
  constexpr float kRate = 16000.0f;
  const BandDecay dark = MeasureBands(ImpulseResponse({0, 0, 1000, 0.001f}, kRate, 1.5), kRate);
  const BandDecay even = MeasureBands(ImpulseResponse({0, 0, 1000, 0.999f}, kRate, 1.5), kRate);
  EXPECT_NEAR(dark.low, 1.0, 0.2);
  EXPECT_LT(dark.high, 0.5 * dark.low);
  EXPECT_NEAR(even.low, 1.0, 0.2);
  EXPECT_NEAR(even.high, even.low, 0.2 * even.low);
}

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
