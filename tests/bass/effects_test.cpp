// Effects on streams: handles, order, range checks against the documented ranges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

class AudioLibrary : public ::testing::Test {
 protected:
  void SetUp() override { harness::EnsureAudio(); }
};

// The type list holds every accepted effect type except 6, with type 8 given twice. The set starts
// with the stream's own handle, so each effect handle must differ from the stream's handle and
// from every earlier effect handle, including the one for the first type 8.
TEST_F(AudioLibrary, HandlesAreNeverZeroAndNeverReusedWhileAlive) {
  harness::Stream stream;
  std::set<DWORD> seen = {stream.handle()};
  for (DWORD type : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 8u}) {
    const HFX fx = BASS_ChannelSetFX(stream.handle(), type, 0);
    ASSERT_NE(0u, fx);
    EXPECT_TRUE(seen.insert(fx).second);
  }
  // The duplicate type 8 counts as a separate effect, so nine installs give nine effects.
  EXPECT_EQ(9u, stream.Effects().size());
}

TEST_F(AudioLibrary, UnknownHandlesAndTypesAreRefusedWithTheirCodes) {
  harness::Stream stream;
  const HFX fx = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_ECHO, 0);
  BASS_DX8_ECHO echo{50, 50, 500, 500, 0};
  // Each case has a label for failure messages, a call that must return FALSE, and the error code
  // that call must leave behind.
  const struct {
    const char* what;
    std::function<BOOL()> call;
    int code;
  } cases[] = {
      {"install on no stream", [&] { return BOOL(BASS_ChannelSetFX(12345678, BASS_FX_DX8_ECHO, 0) != 0); }, BASS_ERROR_HANDLE},
      {"type 6", [&] { return BOOL(BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_I3DL2REVERB, 0) != 0); }, BASS_ERROR_ILLTYPE},
      {"type 9", [&] { return BOOL(BASS_ChannelSetFX(stream.handle(), 9, 0) != 0); }, BASS_ERROR_ILLTYPE},
      {"parameters of no effect", [&] { return BASS_FXSetParameters(fx + 1000, &echo); }, BASS_ERROR_HANDLE},
      {"remove through another stream", [&] { return BASS_ChannelRemoveFX(fx + 1000, fx); }, BASS_ERROR_HANDLE},
      {"null parameters", [&] { return BASS_FXSetParameters(fx, nullptr); }, BASS_ERROR_ILLPARAM},
  };
  // Each case is checked right after its own call, so a later call's error cannot mask an earlier
  // one.
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(c.code, BASS_ErrorGetCode()) << c.what;
  }
  // A successful removal resets the thread's error code to BASS_OK. Removing the same handle a
  // second time then fails with BASS_ERROR_HANDLE.
  EXPECT_TRUE(BASS_ChannelRemoveFX(stream.handle(), fx));
  EXPECT_EQ(BASS_OK, BASS_ErrorGetCode());
  EXPECT_FALSE(BASS_ChannelRemoveFX(stream.handle(), fx));
  EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
}

TEST_F(AudioLibrary, HigherPriorityRunsFirstAndEqualOnesInInstallOrder) {
  harness::Stream stream;
  const HFX a = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_ECHO, 0);
  const HFX b = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_GARGLE, 5);
  const HFX c = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_CHORUS, 0);
  const HFX d = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_REVERB, -3);
  std::vector<HFX> order;
  for (const auto& e : stream.Effects()) order.push_back(e.handle);
  // Gargle has priority 5, so it runs first. Echo and chorus share priority 0 and keep their
  // install order (a before c). Reverb, at -3, runs last.
  EXPECT_EQ((std::vector<HFX>{b, a, c, d}), order);
}

TEST_F(AudioLibrary, FreeingAStreamFreesItsEffects) {
  // The handle is kept outside the block so it can still be used after the stream's destructor has
  // run.
  HFX fx;
  {
    harness::Stream stream;
    fx = BASS_ChannelSetFX(stream.handle(), BASS_FX_DX8_ECHO, 0);
  }
  BASS_DX8_ECHO echo{50, 50, 500, 500, 0};
  EXPECT_FALSE(BASS_FXSetParameters(fx, &echo));
  EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
}

TEST_F(AudioLibrary, ErrorCodeBelongsToTheCallingThread) {
  // This failing call leaves BASS_ERROR_HANDLE on the main thread. Starting other at -2 means the
  // check also fails if the worker thread never writes it.
  BASS_ChannelSetFX(12345678, 0, 0);
  int other = -2;
  std::thread([&] {
    harness::Stream stream;  // succeeds on that thread
    other = BASS_ErrorGetCode();
  }).join();
  EXPECT_EQ(BASS_OK, other);
  // The worker thread's successful stream creation must not overwrite the main thread's error
  // code.
  EXPECT_EQ(BASS_ERROR_HANDLE, BASS_ErrorGetCode());
}

// The documented range of every field of every effect: [type, field] -> lo, hi.
struct Range {
  // The effect type whose parameter record this row describes.
  DWORD type;
  // The zero-based index of a 4-byte slot in that record.
  int field;
  // When true, the slot holds a 32-bit unsigned integer; otherwise it holds a float.
  bool integer;
  // The lowest accepted value, inclusive.
  float lo;
  // The highest accepted value, inclusive.
  float hi;
};
// Types 0 and 4 have slots 0 to 6, the most of any type, which is why the records below are 28
// bytes.
constexpr Range kRanges[] = {
    {0, 0, false, 0, 100},      {0, 1, false, 0, 100},     {0, 2, false, -99, 99},
    {0, 3, false, 0, 10},       {0, 4, true, 0, 1},        {0, 5, false, 0, 20},
    {0, 6, true, 0, 4},         {1, 0, false, -60, 60},    {1, 1, false, 0.01f, 500},
    {1, 2, false, 50, 3000},    {1, 3, false, -60, 0},     {1, 4, false, 1, 100},
    {1, 5, false, 0, 4},        {2, 0, false, -60, 0},     {2, 1, false, 0, 100},
    {2, 2, false, 100, 8000},   {2, 3, false, 100, 8000},  {2, 4, false, 100, 8000},
    {3, 0, false, 0, 100},      {3, 1, false, 0, 100},     {3, 2, false, 1, 2000},
    {3, 3, false, 1, 2000},     {3, 4, true, 0, 1},        {4, 0, false, 0, 100},
    {4, 1, false, 0, 100},      {4, 2, false, -99, 99},    {4, 3, false, 0, 10},
    {4, 4, true, 0, 1},         {4, 5, false, 0, 4},       {4, 6, true, 0, 4},
    {5, 0, true, 1, 1000},      {5, 1, true, 0, 1},        {7, 0, false, 80, 16000},
    {7, 1, false, 1, 36},       {7, 2, false, -15, 15},    {8, 0, false, -96, 0},
    {8, 1, false, -96, 0},      {8, 2, false, 0.001f, 3000}, {8, 3, false, 0.001f, 0.999f},
};

// Writes value into slot field of the record. Integers go through int64 before uint32, so a
// negative value wraps; for example, -1 is stored as 0xFFFFFFFF.
void Put(std::array<unsigned char, 28>& record, int field, bool integer, double value) {
  if (integer) {
    const auto v = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
    std::memcpy(record.data() + 4 * field, &v, 4);
  } else {
    const auto v = static_cast<float>(value);
    std::memcpy(record.data() + 4 * field, &v, 4);
  }
}

// For each field, the test installs a fresh effect and takes its defaults. Both ends of the range
// must be accepted. Each value just outside the range must be refused with BASS_ERROR_ILLPARAM and
// leave the stored record unchanged.
TEST_F(AudioLibrary, ParametersOutsideTheDocumentedRangesAreRefusedAndKeepTheOld) {
  harness::Stream stream;
  for (const Range& r : kRanges) {
    SCOPED_TRACE(::testing::Message() << "type " << r.type << " field " << r.field);
    const HFX fx = BASS_ChannelSetFX(stream.handle(), r.type, 0);
    // The field's slot must lie wholly inside the type's parameter record.
    ASSERT_EQ(4 * static_cast<std::size_t>(r.field) + 4 <= bass_probe::RecordSize(r.type), true);
    std::array<unsigned char, 28> defaults{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, defaults.data()));
    ASSERT_TRUE(BASS_FXSetParameters(fx, defaults.data())) << "defaults must be accepted";

    for (double edge : {double(r.lo), double(r.hi)}) {
      auto record = defaults;
      Put(record, r.field, r.integer, edge);
      EXPECT_TRUE(BASS_FXSetParameters(fx, record.data())) << "edge " << edge;
    }
    // Restores the defaults, so a refused set can be compared against them rather than against an
    // edge value.
    ASSERT_TRUE(BASS_FXSetParameters(fx, defaults.data()));
    // Integer fields test hi + 1. Float fields test the next float above hi, because nextafter
    // takes its float overload here.
    std::vector<double> outside = {r.integer ? r.hi + 1.0 : std::nextafter(r.hi, 1e9f)};
    // For example, type 5 field 0 (lo 1) tests 0. Integer fields with lo 0 get no value below.
    if (r.lo > 0 || !r.integer) outside.push_back(r.integer ? r.lo - 1.0 : std::nextafter(r.lo, -1e9f));
    // Float fields must also refuse NaN.
    if (!r.integer) outside.push_back(std::numeric_limits<double>::quiet_NaN());
    for (double bad : outside) {
      auto record = defaults;
      Put(record, r.field, r.integer, bad);
      EXPECT_FALSE(BASS_FXSetParameters(fx, record.data())) << "value " << bad;
      EXPECT_EQ(BASS_ERROR_ILLPARAM, BASS_ErrorGetCode());
      std::array<unsigned char, 28> now{};
      BASS_FXGetParameters(fx, now.data());
      EXPECT_EQ(defaults, now);
    }
    // Removes the effect so the stream carries only one effect while each range is checked.
    BASS_ChannelRemoveFX(stream.handle(), fx);
  }
}

// The documented default of every field, in record order.
struct Defaults {
  DWORD type;
  // Pairs of field name and documented default, one per 4-byte slot, in slot order.
  std::vector<std::pair<const char*, double>> fields;
};
const Defaults kDefaults[] = {
    {0, {{"mix", 50}, {"depth", 10}, {"feedback", 25}, {"frequency", 1.1}, {"waveform", 1}, {"delay", 16}, {"phase", 3}}},
    {1, {{"gain", 0}, {"attack", 10}, {"release", 200}, {"threshold", -20}, {"ratio", 3}, {"pre-delay", 4}}},
    {2, {{"gain", -18}, {"edge", 15}, {"centre", 2400}, {"bandwidth", 2400}, {"low-pass", 8000}}},
    {3, {{"mix", 50}, {"feedback", 50}, {"left delay", 500}, {"right delay", 500}, {"pan delay", 0}}},
    {4, {{"mix", 50}, {"depth", 100}, {"feedback", -50}, {"frequency", 0.25}, {"waveform", 1}, {"delay", 2}, {"phase", 2}}},
    {5, {{"rate", 20}, {"shape", 0}}},
    {7, {{"centre", 8000}, {"bandwidth", 12}, {"gain", 0}}},
    {8, {{"input gain", 0}, {"mix", 0}, {"time", 1000}, {"high-frequency ratio", 0.001}}},
};

// Looks the field up in kRanges. A missing row records a test failure and treats the field as a
// float.
bool IsIntegerField(DWORD type, std::size_t field) {
  for (const Range& r : kRanges)
    if (r.type == type && static_cast<std::size_t>(r.field) == field) return r.integer;
  ADD_FAILURE() << "no range for type " << type << " field " << field;
  return false;
}

TEST_F(AudioLibrary, NewEffectsStartWithTheirDocumentedDefaults) {
  harness::Stream stream;
  for (const Defaults& d : kDefaults) {
    SCOPED_TRACE(::testing::Message() << "type " << d.type);
    const HFX fx = BASS_ChannelSetFX(stream.handle(), d.type, 0);
    ASSERT_NE(0u, fx);
    // The number of defaults times 4 must equal the record size, so every slot is checked.
    ASSERT_EQ(4 * d.fields.size(), bass_probe::RecordSize(d.type)) << "every field has its default here";
    std::array<unsigned char, 28> record{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, record.data()));
    // Each earlier effect has been removed, so back() is the effect that was just installed.
    EXPECT_EQ(record, stream.Effects().back().params) << "what the caller reads is what the library holds";
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      const auto& [name, expected] = d.fields[i];
      if (IsIntegerField(d.type, i)) {
        std::uint32_t v;
        std::memcpy(&v, record.data() + 4 * i, 4);
        // Integer defaults are compared as uint32, for example waveform 1.
        EXPECT_EQ(static_cast<std::uint32_t>(expected), v) << name;
      } else {
        float v;
        std::memcpy(&v, record.data() + 4 * i, 4);
        // Float defaults are compared exactly, after converting the double to float; for example,
        // 1.1 becomes 1.1f.
        EXPECT_EQ(static_cast<float>(expected), v) << name;
      }
    }
    BASS_ChannelRemoveFX(stream.handle(), fx);
  }
}

}  // namespace
