// Samples no effect can hold (NaN, infinities, the float maximum, subnormals) are taken out
// where a stream's samples enter its effects: every output stays finite, and the sound after
// them is the sound without them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "bassdsp/sample_guard.h"
#include "harness.h"
#include "tests/dsp/signal.h"

namespace {

constexpr DWORD kRate = 8000;
constexpr std::size_t kFrames = 3 * kRate;
constexpr std::size_t kBadAt = kRate / 2;       // where the bad samples start
constexpr std::size_t kRunLength = 64;          // frames of the denormal run
constexpr std::size_t kLater = kBadAt + kRate;  // one second after them

struct BadInput {
  const char* name;
  float value;
  std::size_t frames;  // on the first channel, from kBadAt
};

const BadInput kBadInputs[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), 1},
    {"PlusInfinity", std::numeric_limits<float>::infinity(), 1},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), 1},
    {"Plus3e38", 3e38f, 1},
    {"Minus3e38", -3e38f, 1},
    {"DenormalRun", 1e-40f, kRunLength},
};

// An effect as a stream carries it: a DirectX 8 effect at its defaults, or the EAX
// environment at its own. `short_memory`: the sound of a sample at the guard's bound is
// gone within a second (chorus, flanger, filters), where an echo, a reverberation or a
// compressor's release still carries it.
struct EffectCase {
  const char* name;
  DWORD type;  // kEnvironment for the EAX environment
  bool short_memory;
};
constexpr DWORD kEnvironment = 0xFFFFFFFFu;

const EffectCase kEffects[] = {
    {"Chorus", BASS_FX_DX8_CHORUS, true},         {"Compressor", BASS_FX_DX8_COMPRESSOR, false},
    {"Distortion", BASS_FX_DX8_DISTORTION, true}, {"Echo", BASS_FX_DX8_ECHO, false},
    {"Flanger", BASS_FX_DX8_FLANGER, true},       {"Gargle", BASS_FX_DX8_GARGLE, true},
    {"ParamEq", BASS_FX_DX8_PARAMEQ, true},       {"Reverb", BASS_FX_DX8_REVERB, false},
    {"Environment", kEnvironment, false},
};

// `source` (interleaved, `chans` channels) pulled through `effect` in blocks of 300 frames.
std::vector<float> Render(const std::vector<float>& source, DWORD chans, const EffectCase& effect) {
  const HSTREAM stream =
      BASS_StreamCreateMemory(source.data(), static_cast<DWORD>(source.size() / chans), kRate, chans);
  EXPECT_NE(0u, stream);
  if (effect.type == kEnvironment) {
    EXPECT_TRUE(BASS_SetEAXParameters(0, 0.5f, 1.493f, 0.5f));
    EXPECT_TRUE(BASS_ChannelSetEAXMix(stream, 1.0f));
  } else {
    EXPECT_NE(0u, BASS_ChannelSetFX(stream, effect.type, 0));
  }
  std::vector<float> out(source.size(), 0.0f);
  for (std::size_t done = 0; done < source.size() / chans;) {
    const DWORD got = BASS_ChannelGetData(stream, out.data() + done * chans, 300);
    if (got == 0 || got == static_cast<DWORD>(-1)) break;
    done += got;
  }
  BASS_StreamFree(stream);
  return out;
}

struct Case {
  EffectCase effect;
  DWORD chans;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.effect.name << (c.chans == 1 ? " mono" : " stereo"); }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const EffectCase& e : kEffects)
    for (DWORD chans : {1u, 2u}) cases.push_back({e, chans});
  return cases;
}

class BadSamples : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { harness::EnsureAudio(); }
};

// Every bad input in turn: nothing but finite samples comes out, and one second later the
// level is that of the same render without them, for the effects that forget that soon.
TEST_P(BadSamples, OutputStaysFiniteAndRecovers) {
  const Case& c = GetParam();
  const std::vector<float> clean = dsptest::Noise(kFrames, 0.3f, static_cast<int>(c.chans), 17);
  const std::vector<float> reference = Render(clean, c.chans, c.effect);
  const double reference_rms = dsptest::Rms(reference, kLater * c.chans, reference.size());
  ASSERT_GT(reference_rms, 0.01);
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.name);
    std::vector<float> source = clean;
    for (std::size_t f = kBadAt; f < kBadAt + bad.frames; ++f) source[f * c.chans] = bad.value;
    const std::vector<float> out = Render(source, c.chans, c.effect);
    std::size_t non_finite = 0;
    for (const float v : out) non_finite += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(0u, non_finite);
    // The guard holds a finite sample at its bound: the memory of that is what some
    // effects keep for seconds.
    const bool huge = std::isfinite(bad.value) && std::fabs(bad.value) > 1.0f;
    if (huge && !c.effect.short_memory) continue;
    const double rms = dsptest::Rms(out, kLater * c.chans, out.size());
    EXPECT_NEAR(0.0, dsptest::Db(rms / reference_rms), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, BadSamples, ::testing::ValuesIn(Cases()), [](const auto& test) {
  return std::string(test.param.effect.name) + (test.param.chans == 1 ? "Mono" : "Stereo");
});

// The guard's bound leaves room for the gains of a whole chain: every effect at the
// accepted setting that amplifies or feeds back the most, and the environment at its
// longest decay, fed the float maximum (held, then changing sign) for a second, put out
// finite samples only.
TEST(GuardedStream, LoudestChainStaysFinite) {
  harness::EnsureAudio();
  for (const DWORD chans : {1u, 2u}) {
    std::vector<float> source(kRate * chans, 3e38f);
    for (std::size_t i = source.size() / 2; i < source.size(); i += 2) source[i] = -3e38f;
    const HSTREAM stream = BASS_StreamCreateMemory(source.data(), kRate, kRate, chans);
    ASSERT_NE(0u, stream);
    ASSERT_TRUE(BASS_SetEAXParameters(0, 1.0f, 20.0f, 2.0f));
    ASSERT_TRUE(BASS_ChannelSetEAXMix(stream, 1.0f));
    const auto install = [&](DWORD type, const auto& record) {
      const HFX fx = BASS_ChannelSetFX(stream, type, 0);
      ASSERT_NE(0u, fx);
      ASSERT_TRUE(BASS_FXSetParameters(fx, &record));
    };
    install(BASS_FX_DX8_COMPRESSOR, BASS_DX8_COMPRESSOR{60, 0.01f, 3000, 0, 1, 0});
    install(BASS_FX_DX8_ECHO, BASS_DX8_ECHO{100, 100, 1, 1, 1});
    install(BASS_FX_DX8_CHORUS, BASS_DX8_CHORUS{100, 100, 99, 10, 1, 0, 4});
    install(BASS_FX_DX8_FLANGER, BASS_DX8_FLANGER{100, 100, -99, 10, 0, 0, 0});
    install(BASS_FX_DX8_PARAMEQ, BASS_DX8_PARAMEQ{80, 36, 15});
    install(BASS_FX_DX8_DISTORTION, BASS_DX8_DISTORTION{0, 100, 100, 100, 8000});
    install(BASS_FX_DX8_GARGLE, BASS_DX8_GARGLE{1, 1});
    install(BASS_FX_DX8_REVERB, BASS_DX8_REVERB{0, 0, 3000, 0.999f});
    ASSERT_TRUE(BASS_StreamSetTail(stream, kRate));
    std::vector<float> out(256 * chans);
    std::size_t non_finite = 0;
    for (DWORD got; (got = BASS_ChannelGetData(stream, out.data(), 256)) > 0 && got != static_cast<DWORD>(-1);)
      for (std::size_t i = 0; i < got * chans; ++i) non_finite += std::isfinite(out[i]) ? 0 : 1;
    EXPECT_EQ(0u, non_finite) << chans << " channels";
    BASS_StreamFree(stream);
  }
}

// With no effect the guard shows itself: NaN and infinities become 0 and are counted with
// the frame of the first, finite samples are held at the bound, subnormal ones become 0.
TEST(GuardedStream, ReplacesHoldsAndCountsWhatNoEffectCouldHold) {
  harness::EnsureAudio();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Stereo frames: the bad ones at frames 3 (right), 5 (both) and 700 (left, in a later block).
  std::vector<float> source(2 * 1000, 0.25f);
  source[2 * 1] = 3e38f;
  source[2 * 2 + 1] = -FLT_MAX;
  source[2 * 3 + 1] = nan;
  source[2 * 4] = 1e-40f;
  source[2 * 5] = inf;
  source[2 * 5 + 1] = -inf;
  source[2 * 700] = -nan;
  const HSTREAM stream = BASS_StreamCreateMemory(source.data(), 1000, kRate, 2);
  ASSERT_NE(0u, stream);
  BASS_NONFINITE found{1, 1};
  ASSERT_TRUE(BASS_StreamGetNonFinite(stream, &found));
  EXPECT_EQ(0u, found.count);
  EXPECT_EQ(0u, found.first_frame);

  std::vector<float> out(source.size());
  ASSERT_EQ(500u, BASS_ChannelGetData(stream, out.data(), 500));
  ASSERT_TRUE(BASS_StreamGetNonFinite(stream, &found));
  EXPECT_EQ(3u, found.count);
  EXPECT_EQ(3u, found.first_frame);
  ASSERT_EQ(500u, BASS_ChannelGetData(stream, out.data() + 1000, 500));
  ASSERT_TRUE(BASS_StreamGetNonFinite(stream, &found));
  EXPECT_EQ(4u, found.count);
  EXPECT_EQ(3u, found.first_frame) << "the first stays the first";

  std::vector<float> expected(source.size(), 0.25f);
  expected[2 * 1] = bassdsp::kMaxSample;
  expected[2 * 2 + 1] = -bassdsp::kMaxSample;
  expected[2 * 3 + 1] = 0.0f;
  expected[2 * 4] = 0.0f;
  expected[2 * 5] = expected[2 * 5 + 1] = 0.0f;
  expected[2 * 700] = 0.0f;
  EXPECT_EQ(expected, out);

  EXPECT_FALSE(BASS_StreamGetNonFinite(stream, nullptr));
  EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());
  BASS_StreamFree(stream);
  EXPECT_FALSE(BASS_StreamGetNonFinite(stream, &found));
  EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
}

}  // namespace
