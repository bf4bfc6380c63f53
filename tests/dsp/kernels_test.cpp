// The building blocks on their own: delay line, LFO, biquad designs, envelope follower, delay network,
// half-band oversampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "bassdsp/biquad.h"
#include "bassdsp/delay_line.h"
#include "bassdsp/envelope_follower.h"
#include "bassdsp/fast_math.h"
#include "bassdsp/half_band.h"
#include "bassdsp/lfo.h"
#include "bassdsp/reverb_network.h"
#include "signal.h"

namespace {

using namespace bassdsp;

TEST(DelayLine, ReadsWhatWasWrittenThatLongAgo) {
  DelayLine line;
  line.Init(100);
  ASSERT_GE(line.max_delay(), 100u);
  for (int i = 1; i <= 300; ++i) line.Write(static_cast<float>(i));  // last written: 300
  EXPECT_EQ(line.Read(1), 300.0f);
  EXPECT_EQ(line.Read(37), 264.0f);
  EXPECT_EQ(line.Read(100), 201.0f);
  EXPECT_FLOAT_EQ(line.ReadLinear(10.25f), 290.75f);
  EXPECT_FLOAT_EQ(line.ReadLinear(1.0f), 300.0f);
  // Out-of-range delays land on the ends instead of outside the buffer.
  EXPECT_EQ(line.Read(0), 300.0f);
  EXPECT_EQ(line.ReadLinear(-5.0f), 300.0f);
  EXPECT_EQ(line.ReadLinear(NAN), 300.0f);
  EXPECT_EQ(line.Read(1000000), line.Read(line.max_delay()));
  EXPECT_EQ(line.ReadLinear(1e9f), line.Read(line.max_delay()));

  line.Reset();
  for (size_t d = 1; d <= line.max_delay(); ++d) ASSERT_EQ(line.Read(d), 0.0f) << d;
}

struct LfoCase {
  Waveform waveform;
  float hz;
};

class LfoShapes : public ::testing::TestWithParam<LfoCase> {};

TEST_P(LfoShapes, RunsAtItsFrequencyBetweenMinusOneAndOne) {
  constexpr float kRate = 8000.0f;
  Lfo lfo;
  lfo.Init(kRate);
  lfo.SetWaveform(GetParam().waveform);
  lfo.SetFrequency(GetParam().hz);
  std::vector<float> out(2 * static_cast<size_t>(kRate));
  float lo = 2.0f, hi = -2.0f;
  for (float& v : out) {
    v = lfo.Value();
    // A quarter-cycle offset reads the value a quarter period later.
    const double ahead = lfo.phase() + 0.25;
    EXPECT_NEAR(lfo.Value(0.25f), Lfo::Shape(GetParam().waveform, static_cast<float>(ahead - std::floor(ahead))), 1e-5);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    lfo.Advance();
  }
  EXPECT_NEAR(dsptest::CrossingRate(out, kRate), GetParam().hz, 0.01 * GetParam().hz);
  EXPECT_NEAR(lo, -1.0f, 0.01f);
  EXPECT_NEAR(hi, 1.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Waveforms, LfoShapes,
                         ::testing::Values(LfoCase{Waveform::kSine, 3.0f},
                                           LfoCase{Waveform::kTriangle, 7.5f},
                                           LfoCase{Waveform::kSquare, 20.0f},
                                           LfoCase{Waveform::kSine, 400.0f}));

TEST(Lfo, ShapesMatchTheirDefinitions) {
  for (int i = 0; i < 1000; ++i) {
    const float p = i / 1000.0f;
    EXPECT_NEAR(Lfo::Shape(Waveform::kSine, p), std::sin(2.0 * std::numbers::pi * p), 1e-5) << p;
  }
  EXPECT_FLOAT_EQ(Lfo::Shape(Waveform::kTriangle, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(Lfo::Shape(Waveform::kTriangle, 0.125f), 0.5f);
  EXPECT_FLOAT_EQ(Lfo::Shape(Waveform::kTriangle, 0.25f), 1.0f);
  EXPECT_FLOAT_EQ(Lfo::Shape(Waveform::kTriangle, 0.75f), -1.0f);
  EXPECT_EQ(Lfo::Shape(Waveform::kSquare, 0.49f), 1.0f);
  EXPECT_EQ(Lfo::Shape(Waveform::kSquare, 0.5f), -1.0f);
}

struct BiquadCase {
  const char* name;
  BiquadCoefficients coefficients;
  double probe_hz;
  double expected_db;
  double tolerance_db;
};

void PrintTo(const BiquadCase& c, std::ostream* os) { *os << c.name; }

class BiquadResponse : public ::testing::TestWithParam<BiquadCase> {};

constexpr float kFilterRate = 48000.0f;

TEST_P(BiquadResponse, ToneGainMatchesTheDesign) {
  const BiquadCase& c = GetParam();
  Biquad f;
  f.SetCoefficients(c.coefficients);
  const size_t frames = 24000;
  std::vector<float> x = dsptest::Sine(c.probe_hz, kFilterRate, frames, 0.5f, 1);
  std::vector<float> y(frames);
  for (size_t i = 0; i < frames; ++i) y[i] = f.Process(x[i]);
  // Skip the start-up transient.
  const std::vector<float> tail_x(x.begin() + frames / 2, x.end());
  const std::vector<float> tail_y(y.begin() + frames / 2, y.end());
  const double gain_db = dsptest::Db(dsptest::ToneAmplitude(tail_y, c.probe_hz, kFilterRate) /
                                     dsptest::ToneAmplitude(tail_x, c.probe_hz, kFilterRate));
  EXPECT_NEAR(gain_db, c.expected_db, c.tolerance_db);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, BiquadResponse,
    ::testing::Values(
        BiquadCase{"PeakCentre", BiquadCoefficients::Peaking(kFilterRate, 1000, 1, 12), 1000, 12, 0.1},
        BiquadCase{"PeakCut", BiquadCoefficients::Peaking(kFilterRate, 3000, 2, -9), 3000, -9, 0.1},
        // Band edges of a one-octave band sit half an octave each side, at half the gain in dB.
        BiquadCase{"PeakEdge", BiquadCoefficients::Peaking(kFilterRate, 1000, 1, 12), 1414.2, 6, 0.3},
        BiquadCase{"PeakFar", BiquadCoefficients::Peaking(kFilterRate, 1000, 0.5, 12), 4000, 0, 0.3},
        BiquadCase{"LowPassCutoff", BiquadCoefficients::LowPass(kFilterRate, 2000, 0.7071f), 2000, -3.01, 0.1},
        BiquadCase{"LowPassPass", BiquadCoefficients::LowPass(kFilterRate, 2000, 0.7071f), 100, 0, 0.05},
        BiquadCase{"LowPassStop", BiquadCoefficients::LowPass(kFilterRate, 1000, 0.7071f), 8000, -37, 2},
        BiquadCase{"HighPassStop", BiquadCoefficients::HighPass(kFilterRate, 2000, 0.7071f), 250, -36, 2},
        BiquadCase{"HighPassPass", BiquadCoefficients::HighPass(kFilterRate, 2000, 0.7071f), 12000, 0, 0.1},
        BiquadCase{"BandPassCentre", BiquadCoefficients::BandPass(kFilterRate, 2400, 1), 2400, 0, 0.05},
        BiquadCase{"BandPassOff", BiquadCoefficients::BandPass(kFilterRate, 2400, 1), 600, -11.5, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// The block paths keep the filter state across blocks and each channel to its own section.
TEST(Biquad, BlockPathsMatchTheSampleBySamplePath) {
  const auto left_design = BiquadCoefficients::Peaking(kFilterRate, 1000, 1, 12);
  const auto right_design = BiquadCoefficients::LowPass(kFilterRate, 300, 2.0f);
  const std::vector<float> input = dsptest::Noise(3000, 0.5f, 2, 7);
  Biquad ref_left, ref_right, left, right, mono;
  ref_left.SetCoefficients(left_design);
  ref_right.SetCoefficients(right_design);
  left.SetCoefficients(left_design);
  right.SetCoefficients(right_design);
  mono.SetCoefficients(left_design);

  std::vector<float> stereo = input, expected = input;
  std::vector<float> left_only = dsptest::Channel(input, 2, 0);
  for (size_t n = 0; n < expected.size(); n += 2) {
    expected[n] = ref_left.Process(expected[n]);
    expected[n + 1] = ref_right.Process(expected[n + 1]);
  }
  // Blocks of 1, 3, 9, ... frames, so every block size from one frame up meets a boundary.
  for (size_t begin = 0, frames = 1; begin < 3000; begin += frames, frames *= 3) {
    frames = std::min<size_t>(frames, 3000 - begin);
    Biquad::ProcessStereo(left, right, stereo.data() + 2 * begin, frames);
    mono.Process(left_only.data() + begin, frames, 1);
  }
  for (size_t n = 0; n < 3000; ++n) {
    ASSERT_NEAR(stereo[2 * n], expected[2 * n], 1e-6f) << n;
    ASSERT_NEAR(stereo[2 * n + 1], expected[2 * n + 1], 1e-6f) << n;
    ASSERT_NEAR(left_only[n], expected[2 * n], 1e-6f) << n;
  }
}

TEST(EnvelopeFollower, AttackAndReleaseAreTimeConstants) {
  constexpr float kRate = 48000.0f;
  EnvelopeFollower env;
  env.Init(kRate);
  env.SetTimes(10.0f, 200.0f);
  // Step up: 63 % after one attack time.
  const int attack = static_cast<int>(0.010f * kRate);
  for (int i = 0; i < attack; ++i) env.Process(i % 2 ? 1.0f : -1.0f);
  EXPECT_NEAR(env.value(), 1.0f - std::exp(-1.0f), 0.01f);
  for (int i = 0; i < attack * 10; ++i) env.Process(1.0f);
  EXPECT_NEAR(env.value(), 1.0f, 1e-3f);
  // Step down: the hold falls to 1/e in one release time; the attack smoothing adds its lag.
  int samples = 0;
  while (env.Process(0.0f) > std::exp(-1.0f)) ++samples;
  EXPECT_NEAR(samples / kRate, 0.200 + 0.010, 0.01);

  env.Reset();
  EXPECT_EQ(env.value(), 0.0f);

  // The block path, in place, follows the per-sample one.
  EnvelopeFollower block;
  block.Init(kRate);
  block.SetTimes(10.0f, 200.0f);
  std::vector<float> levels = dsptest::Noise(3000, 1.0f, 1, 3);
  for (size_t i = 1500; i < levels.size(); ++i) levels[i] *= 0.01f;
  std::vector<float> want(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) want[i] = env.Process(levels[i]);
  for (size_t start = 0; start < levels.size(); start += 64) {
    block.Process(levels.data() + start, levels.data() + start, std::min<size_t>(64, levels.size() - start));
  }
  for (size_t i = 0; i < levels.size(); ++i) ASSERT_FLOAT_EQ(levels[i], want[i]) << i;
}

class NetworkDecay : public ::testing::TestWithParam<double> {};

TEST_P(NetworkDecay, ImpulseResponseFallsSixtyDecibelsInTheSetTime) {
  constexpr float kRate = 8000.0f;
  const double seconds = GetParam();
  ReverbNetwork net;
  net.Init(kRate);
  net.SetDecay(static_cast<float>(seconds), static_cast<float>(seconds));
  std::vector<float> left(static_cast<size_t>(1.2 * seconds * kRate) + 2000), right(left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    const float in = i == 0 ? 1.0f : 0.0f;
    net.Process(in, in, &left[i], &right[i]);
  }
  EXPECT_NEAR(dsptest::DecayTime(left, kRate), seconds, 0.1 * seconds);
  EXPECT_NEAR(dsptest::DecayTime(right, kRate), seconds, 0.1 * seconds);
}

INSTANTIATE_TEST_SUITE_P(Seconds, NetworkDecay, ::testing::Values(0.1, 0.5, 3.0));

// The network runs a block as stretches in which no delay line wraps, several frames at a
// time; any block split must give what one frame at a time gives, across many wraps.
TEST(ReverbNetwork, BlocksOfAnySizeMatchFrameByFrame) {
  constexpr float kRate = 44100.0f;
  constexpr size_t kFrames = 9000;  // more than twice the longest line
  const std::vector<float> noise = dsptest::Noise(kFrames, 0.5f, 1, 5);
  std::vector<float> right_in(noise.rbegin(), noise.rend());
  ReverbNetwork reference;
  reference.Init(kRate);
  reference.SetDecay(2.0f, 0.7f);
  std::vector<float> left(kFrames), right(kFrames);
  for (size_t i = 0; i < kFrames; ++i) reference.Process(noise[i], right_in[i], &left[i], &right[i]);
  for (size_t block : {3u, 64u, 1000u}) {
    ReverbNetwork net;
    net.Init(kRate);
    net.SetDecay(2.0f, 0.7f);
    std::vector<float> l(kFrames), r(kFrames);
    for (size_t start = 0; start < kFrames; start += block) {
      const size_t n = std::min(block, kFrames - start);
      net.Process(noise.data() + start, right_in.data() + start, l.data() + start, r.data() + start, n);
    }
    for (size_t i = 0; i < kFrames; ++i) {
      ASSERT_NEAR(l[i], left[i], 1e-6f) << "block " << block << " frame " << i;
      ASSERT_NEAR(r[i], right[i], 1e-6f) << "block " << block << " frame " << i;
    }
  }
}

// The distortion's per-sample logarithm against the library's, over the whole range its
// argument takes (0 up to k times the largest float), with the bound the header states.
TEST(FastMath, Log1pIsWithinFourUnitsInTheLastPlace) {
  double worst = 0.0;
  for (double a = 1e-30; a < 1e40; a *= 1.0007) {
    for (double x : {a, std::nextafter(a, 0.0), 1.0 + a}) {
      const Doubles2 got = Log1p(Doubles2{x, 0.0});
      const double want = std::log1p(x);
      worst = std::max(worst, std::fabs(got[0] - want) / want);
      EXPECT_EQ(got[1], 0.0);
    }
  }
  EXPECT_LT(worst, 8e-16);
  EXPECT_EQ(Log1p(Doubles2{0.0, 0.0})[0], 0.0);
}

// The compressor's gain curve: log2 over every normal float, 2^y over its whole range, both
// against double precision, with the bounds the header states.
TEST(FastMath, Log2AndExp2StayWithinTheirStatedBounds) {
  double worst_log = 0.0, worst_exp = 0.0;
  for (float x = std::numeric_limits<float>::min(); x < std::numeric_limits<float>::max() / 1.001f; x *= 1.001f) {
    const Lanes4 got = Log2(Lanes4{x, x * 1.0002f, x * 1.0004f, x * 1.0006f});
    for (int k = 0; k < 4; ++k) {
      const double want = std::log2(static_cast<double>(x) * (1.0 + 0.0002 * k));
      worst_log = std::max(worst_log, std::fabs(got[k] - want) / (3e-7 + 1.2e-7 * std::fabs(want)));
    }
  }
  for (float y = -126.0f; y <= 0.0f; y += 0.0037f) {
    const std::array<float, 4> ys = {y, y * 0.5f, y * 0.25f, std::fmin(0.0f, y + 1e-4f)};
    const Lanes4 got = Exp2(LoadAt<Lanes4>(ys.data()));
    for (size_t k = 0; k < 4; ++k) {
      const double exact = std::exp2(static_cast<double>(ys[k]));
      worst_exp = std::max(worst_exp, std::fabs(got[k] - exact) / exact);
    }
  }
  EXPECT_LT(worst_log, 1.0);  // the error as a share of its bound
  EXPECT_LT(worst_exp, 2.5e-7);
  // Out-of-range lanes give some value and leave the others alone.
  const Lanes4 mixed = Exp2(Lanes4{-1.0f, NAN, -500.0f, 3.0f});
  EXPECT_NEAR(mixed[0], 0.5f, 1e-7f);
}

class Oversampling : public ::testing::TestWithParam<int> {};

// Up then down keeps the band, and neither direction lets an image through: the
// interpolator's copies of a tone around multiples of the base rate, and what the
// decimator would fold onto the band from above it. Both channels are checked, the right
// one carrying the tone at a different level so that a channel mix-up shows.
TEST_P(Oversampling, KeepsThePassbandAndStopsImagesSeventyDecibels) {
  constexpr float kRate = 44100.0f;
  constexpr size_t kFrames = 22050;
  constexpr std::array<float, 2> kAmplitude = {0.5f, 0.25f};
  const OversamplerDesign design = OversamplerDesign::Make(GetParam(), 20000.0 / 44100.0, 70.0);
  const size_t factor = static_cast<size_t>(design.factor());
  auto stereo = [&](double hz, double rate, size_t frames) {
    std::vector<float> x = dsptest::Sine(hz, rate, frames, kAmplitude[0], 2);
    for (size_t i = 1; i < x.size(); i += 2) x[i] *= kAmplitude[1] / kAmplitude[0];
    return x;
  };
  auto tail = [](const std::vector<float>& x, int channel) {
    const std::vector<float> one = dsptest::Channel(x, 2, channel);
    return std::vector<float>(one.begin() + static_cast<std::ptrdiff_t>(one.size() / 2), one.end());
  };
  for (double hz : {1000.0, 9000.0, 19000.0}) {
    Interpolator up;
    Decimator down;
    up.SetDesign(design);
    down.SetDesign(design);
    const std::vector<float> in = stereo(hz, kRate, kFrames);
    std::vector<float> high(2 * kFrames * factor), scratch(kFrames * factor), back(2 * kFrames);
    up.Process(in.data(), kFrames, high.data(), scratch.data());
    const std::vector<float> high_copy = high;
    down.Process(high.data(), kFrames, back.data());
    const double rate = kRate * static_cast<double>(factor);
    for (int ch = 0; ch < 2; ++ch) {
      const float amplitude = kAmplitude[static_cast<size_t>(ch)];
      const std::vector<float> high_tail = tail(high_copy, ch), back_tail = tail(back, ch);
      EXPECT_NEAR(dsptest::ToneAmplitude(high_tail, hz, rate), amplitude, 2e-3 * amplitude) << hz << " ch " << ch;
      EXPECT_NEAR(dsptest::ToneAmplitude(back_tail, hz, kRate), amplitude, 2e-3 * amplitude) << hz << " ch " << ch;
      for (size_t k = 1; k < factor; ++k) {
        for (double image : {k * kRate - hz, k * kRate + hz}) {
          if (image >= rate / 2) continue;
          EXPECT_LT(dsptest::Db(dsptest::ToneAmplitude(high_tail, image, rate) / amplitude), -70.0)
              << hz << " image " << image << " ch " << ch;
          // The same frequency fed to the decimator would land on hz.
          Decimator fold;
          fold.SetDesign(design);
          std::vector<float> above = stereo(image, rate, kFrames * factor), folded(2 * kFrames);
          fold.Process(above.data(), kFrames, folded.data());
          EXPECT_LT(dsptest::Db(dsptest::ToneAmplitude(tail(folded, ch), hz, kRate) / amplitude), -70.0)
              << image << " onto " << hz << " ch " << ch;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stages, Oversampling, ::testing::Values(1, 2, 3));

}  // namespace
