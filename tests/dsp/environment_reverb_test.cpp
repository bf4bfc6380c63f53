// EAX environment reverb: decay time, damping's tilt, and how streams add into it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bassdsp/biquad.h"
#include "bassdsp/environment_reverb.h"
#include "signal.h"

namespace {

using bassdsp::EnvironmentReverb;

std::vector<float> ImpulseResponse(float rate, float decay, float damping, double seconds) {
  EnvironmentReverb eax;
  eax.Init(rate, 2);
  eax.SetParameters(1.0f, decay, damping);
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<float> in(2 * frames, 0.0f), out(2 * frames, 0.0f);
  in[0] = in[1] = 1.0f;
  for (size_t start = 0; start < frames; start += 512) {
    const size_t n = std::min<size_t>(512, frames - start);
    eax.Process(in.data() + 2 * start, 1.0f, out.data() + 2 * start, n);
  }
  return dsptest::Channel(out, 2, 1);
}

double BandDecay(std::vector<float> h, const bassdsp::BiquadCoefficients& c, float rate) {
  bassdsp::Biquad a, b;
  a.SetCoefficients(c);
  b.SetCoefficients(c);
  for (float& v : h) v = b.Process(a.Process(v));
  return dsptest::DecayTime(h, rate);
}

class EnvironmentDecay : public ::testing::TestWithParam<float> {};

TEST_P(EnvironmentDecay, ImpulseFallsSixtyDecibelsInTheDecayTime) {
  const float decay = GetParam();
  const std::vector<float> h = ImpulseResponse(8000, decay, 1.0f, 1.2 * decay + 0.2);
  EXPECT_NEAR(dsptest::DecayTime(h, 8000), decay, 0.2 * decay);
}

INSTANTIATE_TEST_SUITE_P(Seconds, EnvironmentDecay, ::testing::Values(0.1f, 0.4f, 1.5f, 3.0f));

struct DampingCase {
  float damping;
  double min_ratio, max_ratio;  // high-band decay time over low-band decay time
};

class EnvironmentDamping : public ::testing::TestWithParam<DampingCase> {};

TEST_P(EnvironmentDamping, TiltsHighAgainstLowDecay) {
  constexpr float kRate = 16000.0f;
  const std::vector<float> h = ImpulseResponse(kRate, 1.0f, GetParam().damping, 2.5);
  using bassdsp::BiquadCoefficients;
  const double low = BandDecay(h, BiquadCoefficients::LowPass(kRate, 300, 0.7071f), kRate);
  const double high = BandDecay(h, BiquadCoefficients::HighPass(kRate, 4000, 0.7071f), kRate);
  EXPECT_GT(high / low, GetParam().min_ratio) << low << " " << high;
  EXPECT_LT(high / low, GetParam().max_ratio) << low << " " << high;
}

INSTANTIATE_TEST_SUITE_P(Damping, EnvironmentDamping,
                         ::testing::Values(DampingCase{0.0f, 0.0, 0.5}, DampingCase{0.3f, 0.0, 0.6},
                                           DampingCase{1.0f, 0.8, 1.2}, DampingCase{2.0f, 1.25, 3.0}));

TEST(EnvironmentReverb, StreamsAddIntoOneSharedReverb) {
  constexpr float kRate = 8000.0f;
  constexpr size_t kBlock = 400, kBlocks = 10;
  const std::vector<float> a = dsptest::Noise(kBlock * kBlocks, 0.5f, 2, 1);
  const std::vector<float> b = dsptest::Noise(kBlock * kBlocks, 0.5f, 2, 2);

  // Reference: the mix-weighted sum through Process, on top of an existing output.
  EnvironmentReverb reference;
  reference.Init(kRate, 2);
  reference.SetParameters(0.5f, 1.0f, 0.5f);
  std::vector<float> sum(a.size()), expected(a.size(), 0.25f);
  for (size_t i = 0; i < a.size(); ++i) sum[i] = 0.8f * a[i] + 0.3f * b[i];
  for (size_t k = 0; k < kBlocks; ++k)
    reference.Process(sum.data() + 2 * k * kBlock, 1.0f, expected.data() + 2 * k * kBlock, kBlock);

  // Two streams fed per block, rendered once per block.
  EnvironmentReverb shared;
  shared.Init(kRate, 2, kBlock);
  shared.SetParameters(0.5f, 1.0f, 0.5f);
  std::vector<float> out(a.size(), 0.25f);
  for (size_t k = 0; k < kBlocks; ++k) {
    shared.Feed(a.data() + 2 * k * kBlock, 0.8f, kBlock);
    shared.Feed(b.data() + 2 * k * kBlock, 0.3f, kBlock);
    shared.Render(out.data() + 2 * k * kBlock, kBlock);
  }
  double peak = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_NEAR(out[i], expected[i], 1e-5) << i;
    peak = std::max(peak, std::fabs(static_cast<double>(expected[i]) - 0.25));
  }
  EXPECT_GT(peak, 0.01);  // the reverb did add something

  // Volume and mix scale the added reverb; zero of either adds nothing.
  shared.Reset();
  shared.SetParameters(0.0f, 1.0f, 0.5f);
  std::vector<float> silent(a.size(), 0.25f);
  shared.Process(a.data(), 1.0f, silent.data(), kBlock * kBlocks);
  shared.Reset();
  shared.SetParameters(1.0f, 1.0f, 0.5f);
  shared.Process(a.data(), 0.0f, silent.data(), kBlock * kBlocks);
  for (float v : silent) ASSERT_EQ(v, 0.25f);
}

}  // namespace
