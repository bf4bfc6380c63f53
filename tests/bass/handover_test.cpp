// Replacing an effect the way the plug-ins do (remove, install, set parameters) sounds like a
// change of parameters, and removing one fades it out; measured on the audio pulled.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "alloc_hooks.h"
#include "bass_fx_params.h"
#include "bassdsp/biquad.h"
#include "harness.h"
#include "tests/dsp/signal.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr int kChans = 2;
constexpr std::size_t kBlock = 512;

using Record = std::array<unsigned char, bass_fx::kMaxRecordSize>;

template <class R>
Record Bytes(const R& r) {
  Record bytes{};
  std::memcpy(bytes.data(), &r, sizeof(R));
  return bytes;
}

// What happens to the effect at `at` frames: nothing, a replacement carrying `after`
// (removal, installation, parameters, as the plug-ins do it), or a removal alone.
enum class Change { kNone, kReplace, kRemove };

// `source` (interleaved stereo) pulled in blocks through one effect of `type` set to `before`.
std::vector<float> Render(const std::vector<float>& source, DWORD type, const Record& before, Change change,
                          const Record& after, std::size_t at) {
  const std::size_t frames = source.size() / kChans;
  const HSTREAM stream = BASS_StreamCreateMemory(source.data(), static_cast<DWORD>(frames), kRate, kChans);
  HFX fx = BASS_ChannelSetFX(stream, type, 0);
  EXPECT_TRUE(BASS_FXSetParameters(fx, before.data()));
  std::vector<float> out(source.size());
  for (std::size_t done = 0; done < frames;) {
    if (done == at && change != Change::kNone) {
      const HFX old = fx;
      BASS_ChannelRemoveFX(stream, old);
      if (change == Change::kReplace) {
        fx = BASS_ChannelSetFX(stream, type, 0);
        EXPECT_NE(0u, fx);
        EXPECT_NE(old, fx);
        EXPECT_TRUE(BASS_FXSetParameters(fx, after.data()));
        Record now{};
        EXPECT_TRUE(BASS_FXGetParameters(fx, now.data()));
        EXPECT_EQ(after, now);
        EXPECT_EQ(1u, bass_probe::Effects(stream).size());
      } else {
        EXPECT_TRUE(bass_probe::Effects(stream).empty());
      }
      EXPECT_FALSE(BASS_FXGetParameters(old, Record{}.data())) << "the removed handle is gone";
      EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
    }
    std::size_t want = std::min(kBlock, frames - done);
    if (done < at) want = std::min(want, at - done);  // changes fall between blocks, as in a host
    const DWORD got = BASS_ChannelGetData(stream, out.data() + done * kChans, static_cast<DWORD>(want));
    if (got == 0 || got == static_cast<DWORD>(-1)) break;
    done += got;
  }
  BASS_StreamFree(stream);
  return out;
}

// The largest second difference over [begin, end) frames of any channel: a step or a
// kink shows here at once, while a low tone's curve stays tiny.
double Roughness(const std::vector<float>& x, std::size_t begin, std::size_t end) {
  double worst = 0.0;
  for (std::size_t n = std::max<std::size_t>(begin, 2); n < end; ++n)
    for (int c = 0; c < kChans; ++c) {
      const double d = double(x[n * kChans + c]) - 2.0 * x[(n - 1) * kChans + c] + x[(n - 2) * kChans + c];
      worst = std::max(worst, std::abs(d));
    }
  return worst;
}

class Handover : public ::testing::Test {
 protected:
  void SetUp() override { harness::EnsureAudio(); }
};

struct KindCase {
  const char* name;
  DWORD type;
  Record before, after;  // a setting and a clearly different one
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const std::vector<KindCase>& Kinds() {
  static const std::vector<KindCase> kinds = {
      {"Chorus", BASS_FX_DX8_CHORUS, Bytes(BASS_DX8_CHORUS{50, 10, 25, 1.1f, 1, 16, 3}),
       Bytes(BASS_DX8_CHORUS{70, 60, -40, 3, 0, 8, 1})},
      {"Compressor", BASS_FX_DX8_COMPRESSOR, Bytes(BASS_DX8_COMPRESSOR{0, 10, 200, -20, 3, 4}),
       Bytes(BASS_DX8_COMPRESSOR{6, 1, 100, -30, 10, 1})},
      {"Distortion", BASS_FX_DX8_DISTORTION, Bytes(BASS_DX8_DISTORTION{-18, 15, 2400, 2400, 8000}),
       Bytes(BASS_DX8_DISTORTION{-10, 40, 1000, 800, 4000})},
      {"Echo", BASS_FX_DX8_ECHO, Bytes(BASS_DX8_ECHO{50, 50, 300, 200, 0}),
       Bytes(BASS_DX8_ECHO{70, 30, 153, 312, 1})},
      {"Flanger", BASS_FX_DX8_FLANGER, Bytes(BASS_DX8_FLANGER{50, 100, -50, 0.25f, 1, 2, 2}),
       Bytes(BASS_DX8_FLANGER{80, 50, 60, 2, 0, 3.5f, 4})},
      {"Gargle", BASS_FX_DX8_GARGLE, Bytes(BASS_DX8_GARGLE{20, 0}), Bytes(BASS_DX8_GARGLE{55, 0})},
      {"ParamEq", BASS_FX_DX8_PARAMEQ, Bytes(BASS_DX8_PARAMEQ{100, 12, -10}), Bytes(BASS_DX8_PARAMEQ{150, 6, 15})},
      {"Reverb", BASS_FX_DX8_REVERB, Bytes(BASS_DX8_REVERB{0, -3, 1000, 0.5f}),
       Bytes(BASS_DX8_REVERB{-6, 0, 2500, 0.1f})},
  };
  return kinds;
}

class EveryKind : public Handover, public ::testing::WithParamInterface<KindCase> {};

constexpr std::size_t kAt = kRate / 2;                // the change, half a second in
constexpr std::size_t kSettled = kAt + kRate / 50;   // 20 ms later, every fade is over
// Long enough for what was written into the delay lines at the change to come round again.
constexpr std::size_t kRecirculated = kAt + kRate * 45 / 100;

// A 100 Hz tone, faded in so its start leaves no kink to echo, that has played long
// enough to fill the delay lines and the reverb.
std::vector<float> Tone(std::size_t frames = kRate) {
  std::vector<float> tone = dsptest::Sine(100.0, kRate, frames, 0.5f, kChans);
  const std::size_t fade = kRate / 20;
  for (std::size_t n = 0; n < fade; ++n)
    for (int c = 0; c < kChans; ++c) tone[n * kChans + c] *= 0.5f - 0.5f * std::cos(M_PI * n / fade);
  return tone;
}

// Replacing an effect with one of the same setting changes nothing that can be heard: the
// state carries on and the two voices of the crossfade agree.
TEST_P(EveryKind, ReplacementWithTheSameSettingIsInaudible) {
  const KindCase& k = GetParam();
  const std::vector<float> source = dsptest::Noise(kRate, 0.5f, kChans, 7);
  const std::vector<float> plain = Render(source, k.type, k.before, Change::kNone, {}, kAt);
  const std::vector<float> replaced = Render(source, k.type, k.before, Change::kReplace, k.before, kAt);
  double worst = 0.0;
  for (std::size_t i = 0; i < plain.size(); ++i) worst = std::max(worst, double(std::abs(plain[i] - replaced[i])));
  EXPECT_LT(worst, 1e-5);
}

// A replacement with another setting moves between the two sounds without a step: the
// output around the change, until what was written into the delay lines then has come
// round again, is no rougher than the steady sound before or after it.
TEST_P(EveryKind, ReplacementMovesToTheNewSettingWithoutAStep) {
  const KindCase& k = GetParam();
  const std::vector<float> source = Tone(kRate * 3 / 2);
  const std::vector<float> changed = Render(source, k.type, k.before, Change::kReplace, k.after, kAt);
  // Each over more than a cycle of the slowest sweep, the first once the tone's fade-in has passed.
  const double steady = std::max(Roughness(changed, kAt - kRate * 2 / 5, kAt),
                                 Roughness(changed, kRecirculated, source.size() / kChans));
  EXPECT_LT(Roughness(changed, kAt, kRecirculated), 1.5 * steady + 1e-4) << "steady " << steady;
}

// A removal with no successor fades to the untouched input within a few milliseconds,
// without a step on the way.
TEST_P(EveryKind, RemovalFadesOutToTheInput) {
  const KindCase& k = GetParam();
  const std::vector<float> source = Tone();
  const std::vector<float> before = Render(source, k.type, k.before, Change::kNone, {}, kAt);
  const std::vector<float> removed = Render(source, k.type, k.before, Change::kRemove, {}, kAt);
  const double steady = std::max(Roughness(before, kAt - kRate / 10, kAt), Roughness(source, 0, kAt));
  EXPECT_LT(Roughness(removed, kAt, kSettled), 1.5 * steady + 1e-4) << "steady " << steady;
  for (std::size_t i = kSettled * kChans; i < source.size(); ++i) ASSERT_EQ(source[i], removed[i]) << i;
  double fading = 0.0;
  for (std::size_t i = kAt * kChans; i < (kAt + kRate / 1000) * kChans; ++i)
    fading = std::max(fading, double(std::abs(source[i] - removed[i])));
  EXPECT_GT(fading, 1e-3) << "the effect is still heard as it fades";
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(Kinds()),
                         [](const auto& test) { return std::string(test.param.name); });

// Echo: a change of mix from 50 to 51 keeps the repeats of what played before it.
TEST_F(Handover, EchoRepeatsOutliveAMixChange) {
  std::vector<float> source(2 * kRate * kChans, 0.0f);
  const std::vector<float> burst = dsptest::Noise(kRate / 5, 0.5f, kChans, 3);
  std::copy(burst.begin(), burst.end(), source.begin());
  const std::size_t at = kRate * 9 / 10;
  const Record before = Bytes(BASS_DX8_ECHO{50, 50, 500, 500, 0});
  const Record after = Bytes(BASS_DX8_ECHO{51, 50, 500, 500, 0});
  const std::vector<float> plain = Render(source, BASS_FX_DX8_ECHO, before, Change::kNone, {}, at);
  const std::vector<float> changed = Render(source, BASS_FX_DX8_ECHO, before, Change::kReplace, after, at);
  const double reference = dsptest::Rms(plain, at * kChans, plain.size());
  ASSERT_GT(reference, 0.01);
  EXPECT_NEAR(0.0, dsptest::Db(dsptest::Rms(changed, at * kChans, changed.size()) / reference), 1.0);
}

// Compressor: a new ratio passes the audio on at once; no run of exact zeros while its
// look-ahead would refill.
TEST_F(Handover, CompressorRatioChangeLeavesNoSilence) {
  const std::vector<float> source = dsptest::Sine(440.0, kRate, 2 * kRate, 0.5f, kChans);
  const std::size_t at = kRate;
  const std::vector<float> changed =
      Render(source, BASS_FX_DX8_COMPRESSOR, Bytes(BASS_DX8_COMPRESSOR{0, 10, 200, -20, 3, 4}), Change::kReplace,
             Bytes(BASS_DX8_COMPRESSOR{0, 10, 200, -20, 6, 4}), at);
  std::size_t run = 0, longest = 0;
  for (std::size_t i = at * kChans; i < changed.size(); ++i) {
    run = changed[i] == 0.0f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, 2u);
}

// Parametric EQ: a 0.5 dB change of gain on a steady 1 kHz tone adds nothing above 4 kHz
// that rises out of the noise floor.
TEST_F(Handover, EqualiserGainChangeLeavesNoBurstAboveTheTone) {
  const std::vector<float> source = dsptest::Sine(1000.0, kRate, kRate, 0.5f, kChans);
  const std::size_t at = kRate / 2;
  const std::vector<float> changed = Render(source, BASS_FX_DX8_PARAMEQ, Bytes(BASS_DX8_PARAMEQ{1000, 12, 6}),
                                            Change::kReplace, Bytes(BASS_DX8_PARAMEQ{1000, 12, 6.5f}), at);
  // An eighth-order Butterworth high-pass at 4 kHz leaves the tone near -100 dBFS.
  std::vector<float> left = dsptest::Channel(changed, kChans, 0);
  for (float q : {0.5098f, 0.6013f, 0.9000f, 2.5629f}) {
    bassdsp::Biquad section;
    section.SetCoefficients(bassdsp::BiquadCoefficients::HighPass(kRate, 4000.0f, q));
    section.Process(left.data(), left.size(), 1);
  }
  double peak = 0.0;
  for (std::size_t n = kRate / 4; n < left.size(); ++n) peak = std::max(peak, double(std::abs(left[n])));
  EXPECT_LT(dsptest::Db(peak), -80.0);
}

// The crossfade runs inside the pull, which still allocates nothing.
TEST_F(Handover, PullingThroughAReplacementAllocatesNothing) {
  const std::vector<float> source = Tone();
  const HSTREAM stream = BASS_StreamCreateMemory(source.data(), kRate, kRate, kChans);
  std::vector<HFX> fxs;
  for (const KindCase& k : Kinds()) fxs.push_back(BASS_ChannelSetFX(stream, k.type, 0));
  std::vector<float> block(kBlock * kChans);
  BASS_ChannelGetData(stream, block.data(), kBlock);
  for (std::size_t i = 0; i < fxs.size(); ++i) {
    BASS_ChannelRemoveFX(stream, fxs[i]);
    if (i % 2 == 0) {
      const HFX fx = BASS_ChannelSetFX(stream, Kinds()[i].type, 0);
      BASS_FXSetParameters(fx, Kinds()[i].after.data());
    }
  }
  const std::size_t before = alloc_hooks::Allocations();
  for (int i = 0; i < 4; ++i) BASS_ChannelGetData(stream, block.data(), 64);
  EXPECT_EQ(before, alloc_hooks::Allocations());
  BASS_StreamFree(stream);
}

}  // namespace
