// The audio library's EAX mix and environment, with and without EAX support.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "harness.h"

namespace {

using bass_probe::EaxParameters;

// A quiet NaN compares false with every number, so it is out of range by neither < nor >; both
// tests list it among the refusals.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using harness::ExpectEax;

using harness::Device;

// A mix set on one stream leaves the other at 0, and the refused calls keep the earlier 0.25.
TEST(BassEax, MixIsKeptPerStreamAndRefusedOutsideZeroToOne) {
  harness::Stream stream;
  harness::Stream other;
  ASSERT_TRUE(BASS_ChannelSetEAXMix(stream.handle(), 0.25f));
  EXPECT_EQ(BASS_OK, BASS_ErrorGetCode());
  EXPECT_EQ(0.25f, bass_probe::EaxMix(stream.handle()));
  EXPECT_EQ(0.0f, bass_probe::EaxMix(other.handle()));

  const struct {
    DWORD handle;
    float mix;
    int code;
  } refusals[] = {
      {stream.handle(), 1.01f, BASS_ERROR_ILLPARAM},
      {stream.handle(), -0.01f, BASS_ERROR_ILLPARAM},
      {stream.handle(), kNaN, BASS_ERROR_ILLPARAM},
      {stream.handle() + 1000, 0.5f, BASS_ERROR_HANDLE},
  };
  // Each refusal returns false and leaves its own code: ILLPARAM for values outside 0..1 or NaN,
  // HANDLE for stream.handle() + 1000, which names no stream here.
  for (const auto& r : refusals) {
    SCOPED_TRACE(::testing::Message() << "handle " << r.handle << ", mix " << r.mix);
    EXPECT_FALSE(BASS_ChannelSetEAXMix(r.handle, r.mix));
    EXPECT_EQ(r.code, BASS_ErrorGetCode());
  }
  EXPECT_EQ(0.25f, bass_probe::EaxMix(stream.handle()));
  // 1.0 is the inclusive upper bound, and the success resets the code to BASS_OK.
  EXPECT_TRUE(BASS_ChannelSetEAXMix(stream.handle(), 1.0f));
  EXPECT_EQ(BASS_OK, BASS_ErrorGetCode());  // a success clears the code
}

// From the accepted and refused values, the ranges are: environment 0 to 25, volume 0 to 1, decay
// 0.1 to 20 and damping 0 to 2, bounds included. -1 in any argument keeps that setting.
TEST(BassEax, ParametersKeepOneEnvironmentAndMinusOneLeavesASetting) {
  harness::EnsureAudio();
  ASSERT_TRUE(BASS_SetEAXParameters(3, 0.9f, 5.5f, 1.9f));
  const EaxParameters set{3, 0.9f, 5.5f, 1.9f};
  ExpectEax(set);

  ASSERT_TRUE(BASS_SetEAXParameters(-1, -1.0f, -1.0f, -1.0f));
  ExpectEax(set);
  // Environment 25 and decay 20 replace the old values, while the two -1 arguments keep volume 0.9
  // and damping 1.9.
  ASSERT_TRUE(BASS_SetEAXParameters(25, -1.0f, 20.0f, -1.0f));
  ExpectEax({25, 0.9f, 20.0f, 1.9f});
  ASSERT_TRUE(BASS_SetEAXParameters(0, 0.0f, 0.1f, 0.0f));  // the lower bounds are accepted
  ExpectEax({0, 0.0f, 0.1f, 0.0f});

  const EaxParameters refusals[] = {
      {26, 0.5f, 1.0f, 0.5f}, {-2, 0.5f, 1.0f, 0.5f},  {1, 1.01f, 1.0f, 0.5f}, {1, -0.5f, 1.0f, 0.5f},
      {1, 0.5f, 0.09f, 0.5f}, {1, 0.5f, 20.5f, 0.5f}, {1, 0.5f, 1.0f, 2.01f}, {1, kNaN, 1.0f, 0.5f},
  };
  for (const EaxParameters& r : refusals) {
    SCOPED_TRACE(::testing::Message() << r.environment << " " << r.volume << " " << r.decay << " " << r.damping);
    EXPECT_FALSE(BASS_SetEAXParameters(r.environment, r.volume, r.decay, r.damping));
    EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());
  }
  ExpectEax({0, 0.0f, 0.1f, 0.0f});  // nothing of a refused call is kept
}

// Unlike the BASS_DEVICE_EAX device below, a Device made with flags 0 refuses both calls with
// NOEAX, and the stream's mix stays at 0.
TEST(BassEax, DeviceWithoutEaxRefusesBothCalls) {
  Device device(0);
  harness::Stream stream;
  EXPECT_FALSE(BASS_ChannelSetEAXMix(stream.handle(), 1.0f));
  EXPECT_EQ(BASS_ERROR_NOEAX, BASS_ErrorGetCode());
  EXPECT_FALSE(BASS_SetEAXParameters(1, 0.25f, 0.1f, 0.0f));
  EXPECT_EQ(BASS_ERROR_NOEAX, BASS_ErrorGetCode());
  EXPECT_EQ(0.0f, bass_probe::EaxMix(stream.handle()));
}

TEST(BassEax, WithoutTheLibraryBothCallsFailAsNotInitialised) {
  Device device(BASS_DEVICE_EAX);
  // After BASS_Free both calls fail with INIT and not HANDLE, even for handle 1, so the
  // initialisation is checked first.
  BASS_Free();
  EXPECT_FALSE(BASS_ChannelSetEAXMix(1, 1.0f));
  EXPECT_EQ(BASS_ERROR_INIT, BASS_ErrorGetCode());
  EXPECT_FALSE(BASS_SetEAXParameters(1, 0.25f, 0.1f, 0.0f));
  EXPECT_EQ(BASS_ERROR_INIT, BASS_ErrorGetCode());
}

// Error codes are kept per thread. The new thread starts at BASS_OK and gets its own HANDLE error,
// while the main thread keeps the ILLPARAM from environment 26.
TEST(BassEax, ErrorCodeBelongsToTheCallingThread) {
  harness::Stream stream;
  ASSERT_FALSE(BASS_SetEAXParameters(26, -1.0f, -1.0f, -1.0f));
  int other_before = -100;
  int other_after = -100;
  std::thread([&] {
    other_before = BASS_ErrorGetCode();
    BASS_ChannelSetEAXMix(stream.handle() + 1000, 1.0f);
    other_after = BASS_ErrorGetCode();
  }).join();
  EXPECT_EQ(BASS_OK, other_before);
  EXPECT_EQ(BASS_ERROR_HANDLE, other_after);
  EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());
}

// FailNextCall arms a single failure with a given code for one entry. Each armed call fails with
// that code and leaves the stored mix and parameters as they were, and the identical calls succeed
// afterwards.
TEST(BassEax, InjectedFailureTakesOneCallAndChangesNothing) {
  harness::Stream stream;
  ASSERT_TRUE(BASS_ChannelSetEAXMix(stream.handle(), 0.5f));
  ASSERT_TRUE(BASS_SetEAXParameters(2, 0.417f, 0.4f, 0.666f));

  bass_probe::FailNextCall(bass_probe::Entry::kSetEaxMix, 37);
  bass_probe::FailNextCall(bass_probe::Entry::kSetEaxParameters, 43);
  EXPECT_FALSE(BASS_ChannelSetEAXMix(stream.handle(), 1.0f));
  EXPECT_EQ(37, BASS_ErrorGetCode());
  EXPECT_FALSE(BASS_SetEAXParameters(7, 0.5f, 3.961f, 0.5f));
  EXPECT_EQ(43, BASS_ErrorGetCode());
  EXPECT_EQ(0.5f, bass_probe::EaxMix(stream.handle()));
  ExpectEax({2, 0.417f, 0.4f, 0.666f});

  EXPECT_TRUE(BASS_ChannelSetEAXMix(stream.handle(), 1.0f));
  EXPECT_TRUE(BASS_SetEAXParameters(7, 0.5f, 3.961f, 0.5f));
  EXPECT_EQ(BASS_OK, BASS_ErrorGetCode());
}

}  // namespace
