// The EAX plug-in: environment number, preset application, failure messages, the
// environment block, and its module's descriptor and child record.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "alloc_hooks.h"
#include "eax/eax.h"
#include "harness.h"
#include "vorlix/debug.h"
#include "vorlix/file.h"

namespace {

using bass_probe::EaxParameters;
using harness::ChannelPtr;

// Module identifier used both to look up the EAX module's descriptor and to create each channel
// under test.
constexpr char kGuid[] = "2A9F64D0-7C13-48E5-9F2B-D81C57A0E364";
// The plug-in's own failure text. It always arrives on context 1, after whatever text the
// library's current error code maps to on context 0.
constexpr char kFailure[] = "No se pudo asignar los parametros EAX";
// Used as a child value to show that non-finite input is stored as environment 0 and gets preset
// row 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// A state of the library that no preset row holds, so any row passed would show.
constexpr EaxParameters kUntouched{3, 0.9f, 5.5f, 1.9f};

// The environment is read as the channel's first four-byte field. `Flag` reads the change flag
// that follows that single field.
std::int32_t Environment(const Krn_Channel& channel) { return harness::Field<std::int32_t>(channel, 0); }
bool Flag(const Krn_Channel& channel) { return harness::Flag(channel, 1); }
// Runs the channel's stream operation against `record`. That is the step that pushes the mix and
// the preset row to the audio library.
void Apply(Krn_Channel& channel, BassStream& record) { vorlix::CallStreamOperation(&channel, &record); }

// Keeps every message in arrival order, paired with the functor number it came through, so tests
// can check both content and routing.
class Recorder : public vorlix::DebugSink {
 public:
  void Show(int functor, const char* text) override { shown.emplace_back(functor, text); }
  std::vector<std::pair<int, std::string>> shown;
};

using Messages = std::vector<std::pair<int, std::string>>;

using harness::Device;

// Each channel reports to an engine context of its own; anything that reaches the
// default context instead lands in `stray`.
class EaxTest : public ::testing::Test {
 protected:
  // `stray` becomes the default sink, so any message not routed through the channel's engine is
  // caught. Both engine contexts feed `recorder`, tagged 0 and 1, which is how the tests tell the
  // library's error text from the plug-in's failure text.
  void SetUp() override {
    harness::EnsureAudio();
    vorlix::SetDebugSink(&stray);
    engine.first.Bind(&recorder, 0);
    engine.second.Bind(&recorder, 1);
  }
  // The default sink is detached before the check so nothing writes into `stray` once this fixture
  // is destroyed.
  void TearDown() override {
    vorlix::SetDebugSink(nullptr);
    EXPECT_TRUE(stray.shown.empty());
  }

  // Channels must come from here for their messages to reach `recorder`. A channel left on the
  // default engine would report into `stray` and fail TearDown.
  ChannelPtr Make() {
    ChannelPtr channel = harness::Create(kGuid);
    channel->SetEngine(&engine);
    return channel;
  }

  Recorder recorder;
  Recorder stray;
  EngineContext engine{};
};

using harness::ExpectEax;

// Truncation toward zero: 7.9 is stored as 7, -0.9 as 0, and -1.7 as -1. Rows exist only for -1
// through 25. 1.5 * 2^32 is 0x1_8000_0000, whose low 32 bits are 0x80000000, the int32 minimum, so
// no row applies.
TEST_F(EaxTest, ChildIsTruncatedTowardZeroAndItsPresetRowApplied) {
  const struct {
    float child;
    std::int32_t stored;
    bool applies;            // a row exists, so the parameters call is made
    EaxParameters expected;  // the library's environment afterwards
  } cases[] = {
      {7.9f, 7, true, {7, 0.5f, 3.961f, 0.5f}},
      {-0.9f, 0, true, {0, 0.5f, 1.493f, 0.5f}},
      {1.0f, 1, true, {1, 0.25f, 0.1f, 0.0f}},
      {25.99f, 25, true, {25, 0.486f, 7.563f, 0.806f}},
      {-1.0f, -1, true, kUntouched},  // -1 with -1.0 three times leaves everything
      {-1.7f, -1, true, kUntouched},
      {kNaN, 0, true, {0, 0.5f, 1.493f, 0.5f}},
      {kInf, 0, true, {0, 0.5f, 1.493f, 0.5f}},
      {-kInf, 0, true, {0, 0.5f, 1.493f, 0.5f}},
      {26.0f, 26, false, kUntouched},
      {-2.0f, -2, false, kUntouched},
      {6442450944.0f, std::numeric_limits<std::int32_t>::min(), false, kUntouched},  // 1.5 * 2^32: low 32 bits
      {1e20f, 0, true, {0, 0.5f, 1.493f, 0.5f}},  // beyond 64 bits
  };
  // Each case gets a fresh stream and channel, so neither the stored environment nor the flag
  // carries over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "child " << c.child);
    harness::Stream stream;
    ChannelPtr channel = Make();
    // The library starts from `kUntouched`, so a case that makes no parameters call leaves it
    // there, and any call shows in `ExpectEax`.
    ASSERT_TRUE(BASS_SetEAXParameters(kUntouched.environment, kUntouched.volume, kUntouched.decay,
                                      kUntouched.damping));
    channel->SetChildValue(0, c.child);
    // Counts are reset after the setup call above, so only calls made by `Apply` are counted.
    bass_probe::ResetCallCounts();

    Apply(*channel, stream.record);

    EXPECT_EQ(c.stored, Environment(*channel));
    // The stream call always consumes the flag, whether or not a row was found.
    EXPECT_FALSE(Flag(*channel));
    // The mix is set to 1.0 even for environments without a row, so the mix call comes before the
    // row lookup.
    EXPECT_EQ(1.0f, bass_probe::EaxMix(stream.handle()));
    EXPECT_EQ(c.applies ? 1u : 0u, bass_probe::CallCounts().set_eax_parameters);
    ExpectEax(c.expected);
    // A message appears exactly when no row exists: 26, -2 and the int32 minimum.
    EXPECT_EQ(!c.applies, !recorder.shown.empty());
    // `recorder` belongs to the fixture, so it is emptied per case for the next check.
    recorder.shown.clear();
  }
}

// Every row of the preset table, as the library receives it.
TEST_F(EaxTest, EveryEnvironmentPassesItsPresetRow) {
  // Rows are listed by environment, -1 excluded, and each is compared field by field with what the
  // library holds after `Apply`.
  const EaxParameters rows[] = {
      {0, 0.5f, 1.493f, 0.5f},     {1, 0.25f, 0.1f, 0.0f},      {2, 0.417f, 0.4f, 0.666f},
      {3, 0.653f, 1.499f, 0.166f}, {4, 0.208f, 0.478f, 0.0f},   {5, 0.5f, 2.309f, 0.888f},
      {6, 0.403f, 4.279f, 0.5f},   {7, 0.5f, 3.961f, 0.5f},     {8, 0.5f, 2.886f, 1.304f},
      {9, 0.361f, 7.284f, 0.332f}, {10, 0.5f, 10.0f, 0.3f},     {11, 0.153f, 0.259f, 2.0f},
      {12, 0.361f, 1.493f, 0.0f},  {13, 0.444f, 2.697f, 0.638f}, {14, 0.25f, 1.752f, 0.776f},
      {15, 0.111f, 3.145f, 0.472f}, {16, 0.111f, 2.767f, 0.224f}, {17, 0.194f, 7.841f, 0.472f},
      {18, 1.0f, 1.499f, 0.5f},    {19, 0.097f, 2.767f, 0.224f}, {20, 0.208f, 1.652f, 1.5f},
      {21, 0.652f, 2.886f, 0.25f}, {22, 1.0f, 1.499f, 0.0f},    {23, 0.875f, 8.392f, 1.388f},
      {24, 0.139f, 17.234f, 0.666f}, {25, 0.486f, 7.563f, 0.806f},
  };
  // One channel is reused. Each new child value differs from the stored one, so each `Apply`
  // stores it and passes its row.
  harness::Stream stream;
  ChannelPtr channel = Make();
  for (const EaxParameters& row : rows) {
    SCOPED_TRACE(::testing::Message() << "environment " << row.environment);
    channel->SetChildValue(0, static_cast<float>(row.environment));
    Apply(*channel, stream.record);
    ExpectEax(row);
  }
  EXPECT_TRUE(recorder.shown.empty());
}

// Every error code the library may leave, and the text reported for it.
TEST_F(EaxTest, EveryErrorCodeIsReportedWithItsText) {
  // The listed codes get their own text. Gaps in the range (10 to 13, 15, 17, 26, 28, 30, 36),
  // negatives and anything above 42 all map to "Unknown error".
  const std::pair<int, const char*> texts[] = {
      {1, "Memory error"},      {2, "Open file error"},   {3, "Driver error"},      {4, "Buffer lost"},
      {5, "Bad handle"},        {6, "Format error"},      {7, "Position error"},    {8, "Not initializated"},
      {9, "Not started"},       {14, "Already error"},    {16, "not paused"},       {18, "not channel error"},
      {19, "ILLTYPE"},          {20, "ILLPARM"},          {21, "No 3d support"},    {22, "No eax support"},
      {23, "Device error"},     {24, "Not playing"},      {25, "Bad frequency"},    {27, "Bad file"},
      {29, "Not hardware support"}, {31, "Empty"},        {32, "No net error"},     {33, "Create error"},
      {34, "No fx support"},    {35, "Stream playing"},   {37, "Not avaliable error"}, {38, "Decode error"},
      {39, "Directsound error"}, {40, "Timeout error"},   {41, "Fileform error"},   {42, "Speaker error"},
      {-1, "Unknown error"},    {-2, "Unknown error"},    {10, "Unknown error"},    {11, "Unknown error"},
      {12, "Unknown error"},    {13, "Unknown error"},    {15, "Unknown error"},    {17, "Unknown error"},
      {26, "Unknown error"},    {28, "Unknown error"},    {30, "Unknown error"},    {36, "Unknown error"},
      {43, "Unknown error"},    {1000, "Unknown error"},
  };
  harness::Stream stream;
  ChannelPtr channel = Make();
  // Environment 7 has a row, so the parameters call is reached and the injected failure is the one
  // reported.
  channel->SetChildValue(0, 7.0f);
  for (const auto& [code, text] : texts) {
    SCOPED_TRACE(::testing::Message() << "code " << code);
    recorder.shown.clear();
    // The next parameters call fails and leaves `code` as the library's error code.
    bass_probe::FailNextCall(bass_probe::Entry::kSetEaxParameters, code);
    Apply(*channel, stream.record);
    // Always two messages in this order: the library's text for the code on context 0, then
    // `kFailure` on context 1.
    EXPECT_EQ((Messages{{0, text}, {1, kFailure}}), recorder.shown);
  }
}

TEST_F(EaxTest, FailureShowsTheCurrentErrorTextThenOursInOrder) {
  // `kUnknownStream` frees the stream before the call, `kNoLibrary` frees the library, and
  // `kNoEax` opens a device without the EAX flag.
  enum class Setup { kNormal, kUnknownStream, kNoLibrary, kNoEax };
  const struct {
    const char* name;
    Setup setup;
    float child;
    // A nonzero value is the error code the next mix call fails with.
    int inject_mix;     // 0: none
    int inject_params;  // 0: none
    unsigned params_calls;
    // Expected library text on context 0. "Ok" means the plug-in reports the current error text
    // even when no library call failed, as for environments without a row.
    const char* text;
  } cases[] = {
      {"environment above 25", Setup::kNormal, 26.0f, 0, 0, 0, "Ok"},
      {"environment below -1", Setup::kNormal, -2.0f, 0, 0, 0, "Ok"},
      {"unknown stream", Setup::kUnknownStream, 7.0f, 0, 0, 0, "Bad handle"},
      {"library not initialised", Setup::kNoLibrary, 7.0f, 0, 0, 0, "Not initializated"},
      {"device without EAX", Setup::kNoEax, 7.0f, 0, 0, 0, "No eax support"},
      {"mix refused, 37", Setup::kNormal, 7.0f, 37, 0, 0, "Not avaliable error"},
      {"mix refused, 43", Setup::kNormal, 26.0f, 43, 0, 0, "Unknown error"},
      {"parameters refused, 37", Setup::kNormal, 7.0f, 0, 37, 1, "Not avaliable error"},
      {"parameters refused, 10", Setup::kNormal, -1.0f, 0, 10, 1, "Unknown error"},
      {"parameters refused, -1", Setup::kNormal, 0.0f, 0, -1, 1, "Unknown error"},
  };
  // Where the mix fails or the stream, library or EAX support is missing, `params_calls` is 0: the
  // parameters call is skipped once the mix call fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Device> device;
    // Only the two device setups open a device of their own. `kNoLibrary` opens it with EAX so
    // that the later `BASS_Free` is the only cause of failure.
    if (c.setup == Setup::kNoEax) device.emplace(0);
    if (c.setup == Setup::kNoLibrary) device.emplace(BASS_DEVICE_EAX);
    harness::Stream stream;
    // The handle in `stream.record` now names no stream, which yields "Bad handle".
    if (c.setup == Setup::kUnknownStream) BASS_StreamFree(stream.handle());
    // The library is freed after the stream was created, so the mix call meets an uninitialised
    // library.
    if (c.setup == Setup::kNoLibrary) BASS_Free();
    ChannelPtr channel = Make();
    channel->SetChildValue(0, c.child);
    if (c.inject_mix) bass_probe::FailNextCall(bass_probe::Entry::kSetEaxMix, c.inject_mix);
    if (c.inject_params) bass_probe::FailNextCall(bass_probe::Entry::kSetEaxParameters, c.inject_params);
    bass_probe::ResetCallCounts();
    recorder.shown.clear();

    Apply(*channel, stream.record);

    EXPECT_EQ((Messages{{0, c.text}, {1, kFailure}}), recorder.shown);
    // The mix call is made exactly once in every case, failing or not.
    EXPECT_EQ(1u, bass_probe::CallCounts().set_eax_mix);
    EXPECT_EQ(c.params_calls, bass_probe::CallCounts().set_eax_parameters);
    // The truncated child is stored even when applying fails, and the flag is still consumed.
    EXPECT_EQ(static_cast<std::int32_t>(c.child), Environment(*channel));
    EXPECT_FALSE(Flag(*channel));
  }
}

// With the child present, each call stores and applies again regardless of the flag. Environment 5
// gives two parameters calls. Environment 26 gives none and two messages per call, four in all.
TEST_F(EaxTest, EveryCallWithTheChildPresentAppliesAgain) {
  const struct {
    float child;
    unsigned params_calls;
    std::size_t messages;
  } cases[] = {{5.0f, 2, 0}, {26.0f, 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child);
    harness::Stream stream;
    ChannelPtr channel = Make();
    channel->SetChildValue(0, c.child);
    bass_probe::ResetCallCounts();
    recorder.shown.clear();
    Apply(*channel, stream.record);
    Apply(*channel, stream.record);
    EXPECT_EQ(2u, bass_probe::CallCounts().set_eax_mix);
    EXPECT_EQ(c.params_calls, bass_probe::CallCounts().set_eax_parameters);
    EXPECT_EQ(c.messages, recorder.shown.size());
  }
}

TEST_F(EaxTest, WithoutTheChildOnlyAStoreSinceTheLastCallApplies) {
  harness::Stream stream;
  ChannelPtr channel = Make();
  // With the child removed, only `setEffect`, loading or copying can store an environment and
  // raise the flag.
  channel->RemoveChild(0);
  auto& eax = static_cast<Oru_EAXStream&>(*channel);
  ASSERT_TRUE(BASS_SetEAXParameters(kUntouched.environment, kUntouched.volume, kUntouched.decay,
                                    kUntouched.damping));
  bass_probe::ResetCallCounts();

  // -1 is the environment a new channel starts with.
  Apply(*channel, stream.record);  // the flag starts up: -1 is applied
  EXPECT_EQ(1u, bass_probe::CallCounts().set_eax_parameters);
  ExpectEax(kUntouched);
  Apply(*channel, stream.record);  // nothing stored since: no call at all
  // The total of 2 is the mix and parameters calls from the first `Apply`. The second `Apply`
  // calls nothing, not even the mix.
  EXPECT_EQ(2u, bass_probe::CallCounts().total());

  // `setEffect` truncates 12.5 to 12 and raises the flag directly.
  eax.setEffect(12.5f);
  EXPECT_EQ(12, Environment(*channel));
  EXPECT_TRUE(Flag(*channel));
  Apply(*channel, stream.record);
  ExpectEax({12, 0.361f, 1.493f, 0.0f});
  EXPECT_EQ(2u, bass_probe::CallCounts().set_eax_parameters);

  // RefreshParms without a child stores nothing; with one it stores even an equal value.
  eax.RefreshParms();
  // The previous `Apply` consumed the flag, and the child-less refresh did not raise it again.
  EXPECT_FALSE(Flag(*channel));
  channel->CreateChildren();
  channel->SetChildValue(0, 12.0f);
  eax.RefreshParms();
  EXPECT_EQ(12, Environment(*channel));
  EXPECT_TRUE(Flag(*channel));
  EXPECT_TRUE(recorder.shown.empty());
}

// The base's data followed by the environment block holding `environment`.
std::vector<unsigned char> ExpectedFile(Krn_Channel& channel, std::int32_t environment) {
  KrnFileSaver base_only;
  channel.Krn_Channel::SaveChannel(base_only);
  std::vector<unsigned char> bytes = base_only.FileBytes();
  // Converting to unsigned first keeps the right shifts well defined for negative environments.
  const auto bits = static_cast<std::uint32_t>(environment);
  const unsigned char block[] = {'E', 'A', 'X', 'E', 4, 0, 0, 0,
                                 static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                 static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  bytes.insert(bytes.end(), std::begin(block), std::end(block));
  return bytes;
}

TEST_F(EaxTest, SaveWritesTheEnvironmentBlockAndLoadRestoresItAndRaisesTheFlag) {
  // The values include negatives, the int32 minimum and 300, which has no row: save and load carry
  // the raw 32-bit value with no range check.
  for (const std::int32_t environment : {-1, -2, -1000000, std::numeric_limits<std::int32_t>::min(), 25, 300}) {
    SCOPED_TRACE(environment);
    ChannelPtr saved = Make();
    saved->RemoveChild(0);
    static_cast<Oru_EAXStream&>(*saved).setEffect(static_cast<float>(environment));
    KrnFileSaver saver;
    ASSERT_TRUE(saved->SaveChannel(saver));
    EXPECT_EQ(ExpectedFile(*saved, environment), saver.FileBytes());
    EXPECT_TRUE(Flag(*saved));  // saving leaves the flag alone

    ChannelPtr loaded = Make();
    loaded->RemoveChild(0);
    // The loaded channel first holds 9 with its flag consumed, so both the restored value and the
    // raised flag must come from the load.
    static_cast<Oru_EAXStream&>(*loaded).setEffect(9.0f);
    vorlix::CallHasChanged(loaded.get());
    KrnFileLoader loader;
    ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));
    ASSERT_TRUE(loaded->LoadChannel(loader, nullptr));
    // The load read the whole block, leaving nothing behind.
    EXPECT_TRUE(loader.AtEnd());
    EXPECT_EQ(environment, Environment(*loaded));
    EXPECT_TRUE(Flag(*loaded));
  }
}

// A 4-byte read of the 8-byte data would give 7 and a 2-byte block cannot be read at all, so an
// environment still at -1 shows that neither block was read.
TEST_F(EaxTest, LoadSkipsAMissingOrMisSizedBlockButStillRaisesTheFlag) {
  const struct {
    const char* name;
    unsigned long size;  // 0: no block
  } cases[] = {{"no block", 0}, {"eight bytes", 8}, {"two bytes", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelPtr channel = Make();
    // The initial flag is consumed so that raising it during the load is observable.
    vorlix::CallHasChanged(channel.get());
    KrnFileSaver saver;
    channel->Krn_Channel::SaveChannel(saver);
    if (c.size) {
      const unsigned char data[8] = {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
      saver.SaveTag("EAXE");
      saver.SaveBlockSize(c.size);
      saver.SaveDataToFile(data, c.size);
    }
    saver.SaveTag("NEXT");
    saver.SaveBlockSize(0);
    KrnFileLoader loader;
    ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));

    // The load succeeds and steps over the block entirely, leaving the next tag at hand.
    EXPECT_TRUE(channel->LoadChannel(loader, nullptr));
    EXPECT_EQ("NEXT", loader.TagAtHand());
    EXPECT_EQ(-1, Environment(*channel));
    EXPECT_TRUE(Flag(*channel));
  }
}

TEST_F(EaxTest, FailingBaseSaveOrLoadWritesAndChangesNothing) {
  ChannelPtr channel = Make();
  KrnFileSaver measure;
  ASSERT_TRUE(channel->SaveChannel(measure));
  // A 16-byte limit makes the base save fail.
  KrnFileSaver small(16);  // too small for the base data
  EXPECT_FALSE(channel->SaveChannel(small));
  // The writer makes three calls fewer than a full save (tag, size and data), so the environment
  // block is not written after a failed base save.
  EXPECT_EQ(measure.Calls() - 3, small.Calls());

  // The flag is cleared here so the final check shows the failed load did not raise it.
  vorlix::CallHasChanged(channel.get());
  KrnFileSaver foreign;  // an environment block with no base data before it
  foreign.SaveTag("EAXE");
  foreign.SaveBlockSize(4);
  const std::int32_t five = 5;
  foreign.SaveDataToFile(&five, 4);
  KrnFileLoader loader;
  ASSERT_TRUE(loader.Open(foreign.FileBytes(), nullptr));
  // The base load fails on a stream that starts with the environment block. The environment then
  // keeps its -1 and the flag stays clear.
  EXPECT_FALSE(channel->LoadChannel(loader, nullptr));
  EXPECT_EQ(-1, Environment(*channel));
  EXPECT_FALSE(Flag(*channel));
}

TEST_F(EaxTest, CopiesCarryTheEnvironmentAndTheirOwnFlag) {
  ChannelPtr original = Make();
  auto& source = static_cast<Oru_EAXStream&>(*original);
  source.setEffect(-7.0f);
  // Copy construction carries -7 and raises the copy's own flag.
  ChannelPtr copy(new Oru_EAXStream(source));
  EXPECT_EQ(-7, Environment(*copy));
  // The source's flag is still set, so copying did not consume it.
  EXPECT_TRUE(vorlix::CallHasChanged(original.get()));
  EXPECT_TRUE(Flag(*copy));

  ChannelPtr assigned = Make();
  // The target's flag is cleared first, so the assignment must raise it.
  vorlix::CallHasChanged(assigned.get());
  static_cast<Oru_EAXStream&>(*assigned) = static_cast<const Oru_EAXStream&>(*copy);
  EXPECT_EQ(-7, Environment(*assigned));
  EXPECT_TRUE(Flag(*assigned));
}

TEST(EaxModule, DescriptorAndChildRecordCarryTheEaxNames) {
  ChannelType* descriptor = harness::Module(kGuid).GetType();
  // Both lookups return the same descriptor pointer, so the module keeps one descriptor.
  ASSERT_EQ(descriptor, harness::Module(kGuid).GetType());
  // Starts from what `ChannelType`'s constructor leaves, then sets only the name, both GUID fields
  // and three integer values. The whole struct is compared bytewise.
  ChannelType expected;
  // Ten bytes: the nine characters and the NUL.
  std::memcpy(expected.name, "EAXStream", 10);
  expected.type = *vorlix::ParseGuid(kGuid);
  expected.secondType = expected.type;
  expected.values[1] = 60;
  expected.values[2] = 1;
  expected.values[4] = 0;
  EXPECT_EQ(0, std::memcmp(&expected, descriptor, sizeof(ChannelType)));

  ChannelPtr channel = harness::Create(kGuid);
  EXPECT_STREQ("EAXStream", channel->ChannelName());
  // One child is created with the channel, unlike the DirectX 8 plug-ins, which create none.
  EXPECT_EQ(1, channel->ChildCreationCount());
  ASSERT_EQ(1, channel->DeclaredChildCount());
  // Layout of the 264-byte child record: name at 0, value channel type at 80, sixteen 0x11 bytes
  // at 96, display text at 138, and 1 at byte 260. Bytes 132 to 135 stay zero, matching index 0.
  unsigned char record[264] = {};
  std::memcpy(record, "EAXSTREAM_CHANNEL_NAME", 23);
  std::memcpy(record + 80, &vorlix::kValueChannelType, 16);
  std::memset(record + 96, 0x11, 16);
  std::memcpy(record + 138, "EAX Effect", 11);
  record[260] = 1;
  EXPECT_EQ(0, std::memcmp(record, channel->DeclaredChild(0), sizeof(record)));
  // A fresh channel holds environment -1 with its flag raised.
  EXPECT_EQ(-1, Environment(*channel));
  EXPECT_TRUE(Flag(*channel));
}

TEST(EaxModule, InitDllFailsCleanly) {
  // Skipped where the allocation hooks cannot intercept allocations made inside the modules.
  if (!alloc_hooks::kReachModules) GTEST_SKIP() << alloc_hooks::kWhyNotReached;
  alloc_hooks::FailNextNothrowNew();
  // When the nothrow allocation fails, `Create` returns null instead of throwing.
  EXPECT_EQ(nullptr, harness::Module(kGuid).Create());
}

TEST(EaxModule, TheDependencyIsTheAudioLibrary) {
  ChannelPtr channel = harness::Create(kGuid);
  Krn_List list;
  channel->DoDependencyInit(&list);
  // Exactly one dependency is declared.
  ASSERT_EQ(1, list.Count());
  EXPECT_STREQ("bass.dll", list.At(0));
}

}  // namespace
