// What holds for every effect: finite output under any accepted parameters, silence after the tail,
// no heap allocation while processing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bassdsp/environment_reverb.h"
#include "bassdsp/processor.h"
#include "bassdsp/sample_guard.h"
#include "signal.h"

namespace {

struct Field {
  float lo, hi;
  bool integer;
};

struct EffectCase {
  const char* name;
  uint32_t type;
  std::vector<Field> fields;  // the record's 32-bit fields in order, with their accepted range
};

void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

const std::vector<EffectCase>& Effects() {
  static const std::vector<EffectCase> effects = {
      {"Chorus", 0, {{0, 100, false}, {0, 100, false}, {-99, 99, false}, {0, 10, false}, {0, 1, true}, {0, 20, false}, {0, 4, true}}},
      {"Compressor", 1, {{-60, 60, false}, {0.01f, 500, false}, {50, 3000, false}, {-60, 0, false}, {1, 100, false}, {0, 4, false}}},
      {"Distortion", 2, {{-60, 0, false}, {0, 100, false}, {100, 8000, false}, {100, 8000, false}, {100, 8000, false}}},
      {"Echo", 3, {{0, 100, false}, {0, 100, false}, {1, 2000, false}, {1, 2000, false}, {0, 1, true}}},
      {"Flanger", 4, {{0, 100, false}, {0, 100, false}, {-99, 99, false}, {0, 10, false}, {0, 1, true}, {0, 4, false}, {0, 4, true}}},
      {"Gargle", 5, {{1, 1000, true}, {0, 1, true}}},
      {"ParamEq", 7, {{80, 16000, false}, {1, 36, false}, {-15, 15, false}}},
      {"Reverb", 8, {{-96, 0, false}, {-96, 0, false}, {0.001f, 3000, false}, {0.001f, 0.999f, false}}},
  };
  return effects;
}

// A record with each field at its low end, its high end or in between, a third of the time each.
std::array<uint32_t, 8> RandomRecord(const EffectCase& e, std::mt19937& rng) {
  std::array<uint32_t, 8> record{};
  std::uniform_int_distribution<int> pick(0, 2);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (size_t i = 0; i < e.fields.size(); ++i) {
    const Field& f = e.fields[i];
    const int choice = pick(rng);
    float v = choice == 0 ? f.lo : choice == 1 ? f.hi : f.lo + (f.hi - f.lo) * unit(rng);
    if (f.integer) {
      record[i] = static_cast<uint32_t>(std::lround(v));
    } else {
      std::memcpy(&record[i], &v, sizeof(v));
    }
  }
  return record;
}

class EveryEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(EveryEffect, OutputStaysFiniteUnderRandomAcceptedParameters) {
  const EffectCase& e = GetParam();
  std::mt19937 rng(e.type + 11);
  for (float rate : {8000.0f, 192000.0f}) {
    for (int channels : {1, 2}) {
      auto p = bassdsp::MakeProcessor(e.type);
      ASSERT_NE(p, nullptr);
      p->Init(rate, channels);
      std::vector<float> block;
      for (int round = 0; round < 60; ++round) {
        const auto record = RandomRecord(e, rng);
        p->SetParameters(record.data());
        // Quiet, full-scale and very loud noise, and a loud constant, in turn.
        const float level = round % 4 == 0 ? 1e-3f : round % 4 == 1 ? 1.0f : 1e4f;
        block = dsptest::Noise(256, level, channels, static_cast<uint32_t>(round));
        if (round % 4 == 3) std::fill(block.begin(), block.end(), 1e4f);
        p->Process(block.data(), 256);
        for (float v : block) ASSERT_TRUE(std::isfinite(v)) << "rate " << rate << " round " << round;
      }
    }
  }
}

// The audio library holds every sample within the guard's bound before it reaches an
// effect; at that level, under the accepted parameters that amplify or feed back the most,
// the sums inside an effect must not overflow.
TEST_P(EveryEffect, OutputStaysFiniteAtTheGuardsBound) {
  const EffectCase& e = GetParam();
  constexpr float kMax = bassdsp::kMaxSample;
  std::mt19937 rng(e.type + 23);
  for (int channels : {1, 2}) {
    auto p = bassdsp::MakeProcessor(e.type);
    p->Init(8000.0f, channels);
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      std::array<uint32_t, 8> record = RandomRecord(e, rng);
      if (round < 2) {  // every field at its low end, then at its high end
        for (size_t i = 0; i < e.fields.size(); ++i) {
          const float v = round == 0 ? e.fields[i].lo : e.fields[i].hi;
          if (e.fields[i].integer) record[i] = static_cast<uint32_t>(v);
          else std::memcpy(&record[i], &v, sizeof(v));
        }
      }
      p->SetParameters(record.data());
      // Half a second each of the bound held, the bound alternating in sign at every
      // sample (where a negative feedback resonates), and noise at the bound.
      std::vector<float> audio(4000 * static_cast<size_t>(channels), kMax);
      for (size_t i = 0; i < audio.size(); ++i)
        if ((i / static_cast<size_t>(channels)) % 2 == 1) audio[i] = -kMax;
      if (round % 3 == 0) std::fill(audio.begin(), audio.end(), kMax);
      if (round % 3 == 2) audio = dsptest::Noise(4000, kMax, channels, static_cast<uint32_t>(round));
      dsptest::Render(*p, audio, channels, 500);
      for (float v : audio) ASSERT_TRUE(std::isfinite(v));
    }
  }
}

TEST_P(EveryEffect, SilenceInGivesSilenceOutOnceTheTailEnds) {
  constexpr float kRate = 8000.0f;
  constexpr size_t kBlock = 400;
  auto p = bassdsp::MakeProcessor(GetParam().type);
  p->Init(kRate, 2);

  std::vector<float> audio = dsptest::Noise(2000, 0.8f, 2, 5);
  p->Process(audio.data(), 2000);
  // The tail, at default parameters, must reach exact zero with no subnormal on the way
  // (a denormal tail would be slow on x86).
  size_t zero_run = 0, frames = 0;
  std::vector<float> block(2 * kBlock);
  while (zero_run < kRate && frames < 60 * kRate) {
    std::fill(block.begin(), block.end(), 0.0f);
    p->Process(block.data(), kBlock);
    frames += kBlock;
    bool all_zero = true;
    for (float v : block) {
      ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << "at " << frames / kRate << " s";
      all_zero = all_zero && v == 0.0f;
    }
    zero_run = all_zero ? zero_run + kBlock : 0;
  }
  EXPECT_GE(zero_run, kRate) << "still sounding after " << frames / kRate << " s";

  // Reset drops any tail at once.
  audio = dsptest::Noise(2000, 0.8f, 2, 6);
  p->Process(audio.data(), 2000);
  p->Reset();
  std::fill(block.begin(), block.end(), 0.0f);
  p->Process(block.data(), kBlock);
  for (float v : block) ASSERT_EQ(v, 0.0f);
}

TEST_P(EveryEffect, ProcessingAndParameterChangesAllocateNothing) {
  const EffectCase& e = GetParam();
  auto p = bassdsp::MakeProcessor(e.type);
  EXPECT_EQ(p->Type(), e.type);
  p->Init(44100.0f, 2);
  std::mt19937 rng(3);
  std::vector<std::array<uint32_t, 8>> records;
  for (int i = 0; i < 8; ++i) records.push_back(RandomRecord(e, rng));
  std::vector<float> audio = dsptest::Noise(512, 0.5f, 2, 1);

  const long before = dsptest::AllocationCount();
  for (const auto& r : records) {
    p->SetParameters(r.data());
    p->Process(audio.data(), 512);
  }
  p->Reset();
  p->Process(audio.data(), 512);
  EXPECT_EQ(dsptest::AllocationCount() - before, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, EveryEffect, ::testing::ValuesIn(Effects()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MakeProcessor, RefusesUnknownTypes) {
  for (uint32_t type : {6u, 9u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(bassdsp::MakeProcessor(type), nullptr) << type;
}

TEST(MakeProcessor, ProcessBeforeInitLeavesAudioAlone) {
  for (const EffectCase& e : Effects()) {
    auto p = bassdsp::MakeProcessor(e.type);
    std::vector<float> audio = dsptest::Noise(64, 0.5f, 2, 9);
    const std::vector<float> original = audio;
    p->Process(audio.data(), 64);
    EXPECT_EQ(audio, original) << e.name;
  }
}

TEST(EnvironmentReverbInvariants, OutputStaysFiniteAtTheGuardsBound) {
  constexpr float kMax = bassdsp::kMaxSample;
  for (int channels : {1, 2}) {
    bassdsp::EnvironmentReverb eax;
    eax.Init(8000.0f, channels, 500);
    eax.SetParameters(1.0f, 20.0f, 2.0f);  // the longest decay, the lows slowest
    std::vector<float> in(500 * static_cast<size_t>(channels), kMax), out(in.size(), 0.0f);
    for (int block = 0; block < 16; ++block) {
      if (block % 2 == 1) std::transform(in.begin(), in.end(), in.begin(), [](float v) { return -v; });
      eax.Process(in.data(), 1.0f, out.data(), 500);
      for (float v : out) ASSERT_TRUE(std::isfinite(v)) << "block " << block;
    }
  }
}

TEST(EnvironmentReverbInvariants, FiniteSilentAfterTailAndAllocationFree) {
  constexpr float kRate = 8000.0f;
  bassdsp::EnvironmentReverb eax;
  eax.Init(kRate, 2, 256);
  std::vector<float> in = dsptest::Noise(256, 1e4f, 2, 4), out(512, 0.0f);
  const long before = dsptest::AllocationCount();
  for (float decay : {0.1f, 20.0f}) {
    for (float damping : {0.0f, 1.0f, 2.0f}) {
      eax.SetParameters(1.0f, decay, damping);
      eax.Process(in.data(), 1.0f, out.data(), 256);
      eax.Feed(in.data(), 1.0f, 256);
      eax.Render(out.data(), 256);
      for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
  }
  EXPECT_EQ(dsptest::AllocationCount() - before, 0);

  eax.SetParameters(1.0f, 0.5f, 1.0f);
  std::fill(in.begin(), in.end(), 0.0f);
  bool silent = false;
  for (int block = 0; block < 60 * 8000 / 256 && !silent; ++block) {
    std::fill(out.begin(), out.end(), 0.0f);
    eax.Process(in.data(), 1.0f, out.data(), 256);
    silent = true;
    for (float v : out) {
      ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
      silent = silent && v == 0.0f;
    }
  }
  EXPECT_TRUE(silent);
}

}  // namespace
