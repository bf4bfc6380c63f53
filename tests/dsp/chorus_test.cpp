// Chorus and flanger: a pure delay at depth 0, and a sweep at the set rate, width and stereo phase.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "bass.h"
#include "bassdsp/chorus.h"
#include "signal.h"

namespace {

using bassdsp::Chorus;

// expected_samples is delay_ms * rate / 1000 in frames; for example, 16 ms at 8000 Hz gives 128.
struct DelayCase {
  Chorus::Kind kind;
  float rate;
  float delay_ms;
  size_t expected_samples;
};

class ChorusStill : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ChorusStill, DepthZeroFullMixIsAPureDelay) {
  const DelayCase& c = GetParam();
  Chorus chorus(c.kind);
  chorus.Init(c.rate, 2);
  // Fields in order are wet/dry, depth, feedback, frequency, waveform, delay and phase. Full wet,
  // zero depth and zero feedback leave a fixed delay with no sweep and no recirculation.
  const BASS_DX8_CHORUS p{100, 0, 0, 5, 1, c.delay_ms, BASS_DX8_PHASE_90};
  chorus.SetParameters(&p);
  const std::vector<float> in = dsptest::Noise(2000, 1.0f, 2, 7);
  std::vector<float> out = in;
  dsptest::Render(chorus, out, 2, 300);
  for (size_t n = 0; n < 2000; ++n) {
    for (int ch = 0; ch < 2; ++ch) {
      // Until the delay has passed, the line holds only silence, so the output is zero. After
      // that, frame n equals input frame n - delay; for example, with 960 frames of delay, frame
      // 1000 equals input frame 40.
      const float want = n >= c.expected_samples ? in[(n - c.expected_samples) * 2 + ch] : 0.0f;
      ASSERT_NEAR(out[n * 2 + ch], want, 1e-6f) << "frame " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, ChorusStill,
                         ::testing::Values(DelayCase{Chorus::Kind::kChorus, 8000, 16, 128},
                                           DelayCase{Chorus::Kind::kChorus, 48000, 20, 960},
                                           DelayCase{Chorus::Kind::kFlanger, 48000, 2, 96},
                                           DelayCase{Chorus::Kind::kFlanger, 8000, 4, 32},
                                           // Delay 0 cannot be met by a feedback line: one sample.
                                           DelayCase{Chorus::Kind::kChorus, 8000, 0, 1}));

// right_lead_degrees is the phase by which the right channel's delay sweep is expected to lead the
// left channel's.
struct SweepCase {
  const char* name;
  Chorus::Kind kind;
  BASS_DX8_CHORUS params;
  double right_lead_degrees;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class ChorusSweep : public ::testing::TestWithParam<SweepCase> {};

// The delay at each sample, read back from a ramp input: linear interpolation of a ramp
// is exact, so out[n] = n - delay[n].
std::vector<float> MeasuredDelay(const std::vector<float>& out, int channel) {
  std::vector<float> delay(out.size() / 2);
  // For example, an output of 84 at frame 100 means a delay of 16 frames.
  for (size_t n = 0; n < delay.size(); ++n) delay[n] = static_cast<float>(n) - out[n * 2 + channel];
  return delay;
}

// A single-bin DFT at hz over [begin, end). The result is the bin's phase in degrees, in (-180,
// 180].
double PhaseAt(const std::vector<float>& x, size_t begin, size_t end, double hz, double rate) {
  std::complex<double> sum = 0.0;
  for (size_t n = begin; n < end; ++n) sum += static_cast<double>(x[n]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * n / rate);
  return std::arg(sum) * 180.0 / std::numbers::pi;
}

TEST_P(ChorusSweep, DelayMovesAtTheSetRateWidthAndPhase) {
  const SweepCase& c = GetParam();
  constexpr float kRate = 8000.0f;
  Chorus chorus(c.kind);
  chorus.Init(kRate, 2);
  chorus.SetParameters(&c.params);
  const size_t frames = 4 * static_cast<size_t>(kRate);
  std::vector<float> audio(frames * 2);
  // Both channels carry the same ramp, so any difference between their measured delays comes from
  // the LFO phase offset alone.
  for (size_t n = 0; n < frames; ++n) audio[2 * n] = audio[2 * n + 1] = static_cast<float>(n);
  dsptest::Render(chorus, audio, 2);

  const size_t skip = static_cast<size_t>(0.05 * kRate);  // the line is filling up
  const std::vector<float> left = MeasuredDelay(audio, 0), right = MeasuredDelay(audio, 1);
  const std::vector<float> steady(left.begin() + skip, left.end());
  const double hz = c.params.fFrequency;
  // The sweep frequency is read from the left delay only, and must match fFrequency within 1 %.
  EXPECT_NEAR(dsptest::CrossingRate(steady, kRate), hz, 0.01 * hz);

  // The nominal delay in frames. For example, 16 ms at 8000 Hz is 128 frames; at depth 10 the
  // expected swing is 12.8 frames peak to peak, centred on 128.
  const double delay = c.params.fDelay * kRate / 1000.0;
  const auto [lo, hi] = std::minmax_element(steady.begin(), steady.end());
  EXPECT_NEAR(*hi - *lo, delay * c.params.fDepth / 100.0, 0.02 * delay);
  EXPECT_NEAR((*hi + *lo) / 2.0, delay, 0.02 * delay);

  // Whole LFO cycles after the skip, so the phase estimate is unbiased.
  const size_t cycles = static_cast<size_t>((frames - skip) * hz / kRate);
  // For example, at 1.1 Hz: (32000 - 400) * 1.1 / 8000 = 4.3, so 4 cycles; end = 400 + 29090 =
  // 29490.
  const size_t end = skip + static_cast<size_t>(cycles * kRate / hz);
  double lead = PhaseAt(right, skip, end, hz, kRate) - PhaseAt(left, skip, end, hz, kRate);
  lead = std::remainder(lead, 360.0);
  // Comparing modulo 360 treats +180 and -180 as the same lead, which is why the NEG_180 case
  // expects 180.
  EXPECT_NEAR(std::remainder(lead - c.right_lead_degrees, 360.0), 0.0, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, ChorusSweep,
    ::testing::Values(
        SweepCase{"ChorusSinePlus90", Chorus::Kind::kChorus, {100, 10, 0, 1.1f, 1, 16, BASS_DX8_PHASE_90}, 90},
        SweepCase{"ChorusTriangleMinus90", Chorus::Kind::kChorus, {100, 50, 0, 3, 0, 20, BASS_DX8_PHASE_NEG_90}, -90},
        SweepCase{"ChorusInPhase", Chorus::Kind::kChorus, {100, 100, 0, 10, 1, 8, BASS_DX8_PHASE_ZERO}, 0},
        SweepCase{"FlangerOpposite", Chorus::Kind::kFlanger, {100, 100, 0, 2, 0, 4, BASS_DX8_PHASE_180}, 180},
        SweepCase{"FlangerMinus180", Chorus::Kind::kFlanger, {100, 100, 0, 1, 1, 2, BASS_DX8_PHASE_NEG_180}, 180}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
