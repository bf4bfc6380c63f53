// Streams play through their effects and their share of the EAX environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "alloc_hooks.h"
#include "harness.h"

namespace {

// At 8000 Hz, 125 ms of delay is exactly 1000 samples.
constexpr DWORD kRate = 8000;

// A stream holding one impulse on every channel, followed by silence.
HSTREAM Impulse(std::size_t frames, DWORD chans = 1) {
  std::vector<float> samples(frames * chans, 0.0f);
  std::fill_n(samples.begin(), chans, 1.0f);
  return BASS_StreamCreateMemory(samples.data(), static_cast<DWORD>(frames), kRate, chans);
}

// Fills frames samples, which equals frames frames only for mono streams. It pulls blocks of at
// most block frames and stops when a pull returns 0 or -1, leaving the remaining samples at zero.
std::vector<float> Pull(HSTREAM stream, std::size_t frames, std::size_t block = 256) {
  std::vector<float> out(frames);
  for (std::size_t done = 0; done < frames;) {
    const DWORD got = BASS_ChannelGetData(stream, out.data() + done, static_cast<DWORD>(std::min(block, frames - done)));
    if (got == 0 || got == static_cast<DWORD>(-1)) break;
    done += got;
  }
  return out;
}

// Sum of squares over samples [from, to).
double Energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
  return sum;
}

class Processing : public ::testing::Test {
 protected:
  void SetUp() override { harness::EnsureAudio(); }
};

TEST_F(Processing, InstalledEchoReturnsTheImpulseAtItsDelay) {
  const HSTREAM stream = Impulse(4000);
  const HFX fx = BASS_ChannelSetFX(stream, BASS_FX_DX8_ECHO, 0);
  // With feedback 0, the impulse comes back only once, 1000 samples later.
  const BASS_DX8_ECHO echo{100.0f, 0.0f, 125.0f, 125.0f, 0};  // all wet: 1000 samples at 8 kHz
  ASSERT_TRUE(BASS_FXSetParameters(fx, &echo));
  const std::vector<float> out = Pull(stream, 4000);
  const auto peak = std::max_element(out.begin(), out.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
  // The loudest sample must be the echo at index 1000, not the dry impulse at index 0.
  EXPECT_EQ(1000, peak - out.begin());
  EXPECT_GT(std::abs(*peak), 0.5f);
  BASS_StreamFree(stream);
}

// The echo of an impulse that ends its source returns in the tail, then the stream ends.
TEST_F(Processing, TailPlaysTheEffectsOutPastTheSource) {
  const HSTREAM stream = Impulse(500);
  // A 1500-frame tail extends the 500-frame source, so the stream reports 2000 frames.
  ASSERT_TRUE(BASS_StreamSetTail(stream, 1500));
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
  EXPECT_EQ(2000u, info.frames);
  const HFX fx = BASS_ChannelSetFX(stream, BASS_FX_DX8_ECHO, 0);
  const BASS_DX8_ECHO echo{100.0f, 0.0f, 125.0f, 125.0f, 0};  // 1000 samples at 8 kHz
  ASSERT_TRUE(BASS_FXSetParameters(fx, &echo));

  // This asks for 2100 samples, but the pull stops at frame 2000. With 300-frame blocks, one block
  // spans the source's end at frame 500.
  const std::vector<float> out = Pull(stream, 2100, 300);  // blocks straddle the source's end
  EXPECT_GT(out[1000], 0.5f);
  // With feedback 0, the tail after the single echo is exactly silent.
  EXPECT_EQ(0.0, Energy(out, 1001, 2000));
  std::vector<float> after(4, 1.0f);
  // Once the stream has ended, a pull returns no frames.
  EXPECT_EQ(0u, BASS_ChannelGetData(stream, after.data(), 4));
  BASS_StreamFree(stream);
  // The freed stream's handle is refused.
  EXPECT_FALSE(BASS_StreamSetTail(stream, 10));
  EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
}

TEST_F(Processing, RemovingAnEffectTakesEffectFromTheNextBlock) {
  const HSTREAM stream = Impulse(2048);
  const HFX fx = BASS_ChannelSetFX(stream, BASS_FX_DX8_GARGLE, 0);
  // The first block holds the impulse at sample 0, which must pass through the gargle with energy
  // above zero.
  std::vector<float> first = Pull(stream, 1024);
  BASS_ChannelRemoveFX(stream, fx);
  std::vector<float> second = Pull(stream, 1024);
  EXPECT_EQ(0.0, Energy(second, 0, second.size()));  // silence passes untouched once removed
  EXPECT_GT(Energy(first, 0, 1), 0.0);
  BASS_StreamFree(stream);
}

TEST_F(Processing, EaxMixFeedsTheEnvironment) {
  // The environment is set before either stream is created.
  BASS_SetEAXParameters(7, 0.5f, 3.961f, 0.5f);  // concert hall
  const HSTREAM dry = Impulse(8000);
  const HSTREAM wet = Impulse(8000);
  ASSERT_TRUE(BASS_ChannelSetEAXMix(wet, 1.0f));
  const std::vector<float> a = Pull(dry, 8000);
  const std::vector<float> b = Pull(wet, 8000);
  // With no EAX mix, only the impulse at sample 0 carries energy.
  EXPECT_EQ(0.0, Energy(a, 1, a.size()));
  EXPECT_GT(Energy(b, 4000, b.size()), 1e-6) << "the hall is still ringing half a second later";
  BASS_StreamFree(dry);
  BASS_StreamFree(wet);
}

class PullingABlock : public Processing, public ::testing::WithParamInterface<DWORD> {};

TEST_P(PullingABlock, AllocatesNothing) {
  const DWORD chans = GetParam();
  const HSTREAM stream = Impulse(4096, chans);
  ASSERT_NE(0u, stream);
  for (DWORD type : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u}) ASSERT_NE(0u, BASS_ChannelSetFX(stream, type, 0));
  BASS_ChannelSetEAXMix(stream, 0.5f);
  std::vector<float> block(2048 * chans);
  // This first 64-frame pull happens before the count is read, so only the 2048-frame pull is
  // measured.
  BASS_ChannelGetData(stream, block.data(), 64);
  const std::size_t before = alloc_hooks::Allocations();
  EXPECT_EQ(2048u, BASS_ChannelGetData(stream, block.data(), 2048));
  EXPECT_EQ(before, alloc_hooks::Allocations());
  BASS_StreamFree(stream);
}

// Runs the allocation test once with one channel and once with two, named Mono and Stereo.
INSTANTIATE_TEST_SUITE_P(Channels, PullingABlock, ::testing::Values(1u, 2u),
                         [](const auto& test) { return test.param == 1 ? "Mono" : "Stereo"; });

}  // namespace
