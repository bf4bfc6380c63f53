// EAX environment reverb: decay time, the presets' decay and damping, and how streams add into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

class EnvironmentDecay : public ::testing::TestWithParam<float> {};

TEST_P(EnvironmentDecay, ImpulseFallsSixtyDecibelsInTheDecayTime) {
  const float decay = GetParam();
  const std::vector<float> h = ImpulseResponse(8000, decay, 1.0f, 1.2 * decay + 0.2);
  EXPECT_NEAR(dsptest::DecayTime(h, 8000), decay, 0.2 * decay);
}

INSTANTIATE_TEST_SUITE_P(Seconds, EnvironmentDecay, ::testing::Values(0.1f, 0.4f, 1.5f, 3.0f));

struct PresetCase {
  const char* name;
  float decay, damping;
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

class EnvironmentPreset : public ::testing::TestWithParam<PresetCase> {};

// Below the crossover the preset's decay time; at 8 kHz damping times it (1 all alike, below
// 1 the highs die first, above 1 the lows).
TEST_P(EnvironmentPreset, DecaysAtItsTimeWithTheHighsDampedByItsFactor) {
  constexpr float kRate = 44100.0f;
  const PresetCase& c = GetParam();
  const double high = c.decay * c.damping;
  const std::vector<float> h = ImpulseResponse(kRate, c.decay, c.damping, 1.3 * std::max<double>(c.decay, high) + 0.3);
  const std::vector<float> mids = dsptest::OctaveBand(h, kRate, 1000);
  const std::vector<float> highs = dsptest::OctaveBand(h, kRate, 8000);
  EXPECT_NEAR(dsptest::DecayTime(mids, kRate), c.decay, 0.03 * c.decay);
  if (high >= 0.1) {
    EXPECT_NEAR(dsptest::DecayTime(highs, kRate), high, 0.1 * high);
  } else {
    // Too short to follow (damping 0 keeps 5 %): by the first echo the highs are 20 dB down.
    EXPECT_LT(dsptest::Db(dsptest::Rms(highs, 0, h.size()) / dsptest::Rms(mids, 0, h.size())), -20.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Presets, EnvironmentPreset,
                         ::testing::Values(PresetCase{"Generic", 1.493f, 0.5f}, PresetCase{"Bathroom", 1.499f, 0.166f},
                                           PresetCase{"StoneRoom", 2.309f, 0.888f},
                                           PresetCase{"ConcertHall", 3.961f, 0.5f}, PresetCase{"Cave", 2.886f, 1.304f},
                                           PresetCase{"ParkingLot", 1.652f, 1.5f}, PresetCase{"Hallway", 1.493f, 0.0f},
                                           PresetCase{"Hangar", 10.0f, 0.3f}),
                         [](const auto& test) { return std::string(test.param.name); });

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
