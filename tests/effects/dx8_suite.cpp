// The frame's behaviour, checked on every DirectX 8 plug-in module.
#include "dx8_suite.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "alloc_hooks.h"
#include "frame/convert.h"
#include "vorlix/file.h"

using harness::ChannelPtr;
using harness::Field;
using harness::Flag;
using harness::Stream;

// Test names take the plug-in's channel name, so each instantiation is labelled by its plug-in.
std::string Dx8PluginName(const ::testing::TestParamInfo<const Dx8Plugin*>& info) {
  return info.param->channel_name;
}

namespace {

void StreamCall(Krn_Channel& channel, BassStream& record) { vorlix::CallStreamOperation(&channel, &record); }
void StreamCall(Krn_Channel& channel, Stream& stream) { StreamCall(channel, stream.record); }

// The bits a field holds after its child delivered an accepted `value`.
std::uint32_t StoredBits(const Dx8Plugin& p, std::size_t child, float value) {
  if (p.fields[child] == 'u') return frame::TruncateLow32(value);
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

unsigned SetFxCalls() { return bass_probe::CallCounts().set_fx; }

// A settled instance: children at the neutral values, the flag consumed.
ChannelPtr Settled(const Dx8Plugin& p, Stream& stream) {
  ChannelPtr channel = harness::Create(p.guid);
  harness::Settle(*channel, p.neutral, stream.record);
  return channel;
}

// Two lookups must return the same descriptor, and its bytes must equal a default-constructed one
// with only the name, both GUID fields and three values set.
TEST_P(Dx8PluginTest, DescriptorHoldsNameGuidTwiceAndTheThreeIntegers) {
  const Dx8Plugin& p = *GetParam();
  ChannelType* first = harness::Module(p.guid).GetType();
  ChannelType* second = harness::Module(p.guid).GetType();
  ASSERT_EQ(first, second);

  ChannelType expected;  // what the host's constructor leaves
  std::memcpy(expected.name, p.channel_name, std::strlen(p.channel_name) + 1);
  expected.type = *vorlix::ParseGuid(p.guid);
  expected.secondType = expected.type;
  expected.values[1] = 60;
  expected.values[2] = 1;
  expected.values[4] = 0;
  EXPECT_EQ(0, std::memcmp(&expected, first, sizeof(ChannelType)));
}

TEST_P(Dx8PluginTest, ChildRecordsAreDeclaredByteForByteFromOneReusedRecord) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  // Children are declared, one per display text, but none is created with the channel.
  ASSERT_EQ(static_cast<int>(p.texts.size()), channel->DeclaredChildCount());
  EXPECT_EQ(0, channel->ChildCreationCount());
  EXPECT_STREQ(p.channel_name, channel->ChannelName());

  // The display text field of the reused record: each text overwrites only its own
  // bytes and its NUL, so an earlier longer text leaves its tail behind.
  unsigned char text_field[102] = {};
  // `text_field` is deliberately kept across iterations. After the chorus's "Delay (0/20) ms", the
  // shorter "Delay (0/4)" ends at byte 11, so bytes 12 to 15 still hold " ms" and its NUL.
  for (std::size_t i = 0; i < p.texts.size(); ++i) {
    SCOPED_TRACE(p.texts[i]);
    std::memcpy(text_field, p.texts[i], std::strlen(p.texts[i]) + 1);

    unsigned char expected[264] = {};
    std::memcpy(expected, p.channel_name, std::strlen(p.channel_name) + 1);
    std::memcpy(expected + 80, &vorlix::kValueChannelType, 16);
    std::memset(expected + 96, 0x11, 16);
    const std::int32_t index = static_cast<std::int32_t>(i);
    // The child index goes at byte 132, little-endian in 4 bytes.
    std::memcpy(expected + 132, &index, 4);
    std::memcpy(expected + 138, text_field, sizeof(text_field));
    expected[260] = 1;

    const ChildCreation* record = channel->DeclaredChild(static_cast<int>(i));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(0, std::memcmp(expected, record, sizeof(expected)));
  }
}

TEST_P(Dx8PluginTest, FirstStreamCallInstallsTheFieldsAsTheRecord) {
  const Dx8Plugin& p = *GetParam();
  Stream stream;
  ChannelPtr channel = harness::Create(p.guid);
  // The flag sits after the plug-in's fields, one per display text, and is raised at creation.
  EXPECT_TRUE(Flag(*channel, p.texts.size()));
  for (std::size_t i = 0; i < p.neutral.size(); ++i) channel->SetChildValue(static_cast<int>(i), p.neutral[i]);

  StreamCall(*channel, stream);

  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  EXPECT_EQ(p.type, effects[0].type);
  EXPECT_EQ(0, effects[0].priority);
  EXPECT_EQ(effects[0].handle, stream.record.fx[p.slot]);
  // Only the plug-in's own slot of the eight is filled. The others stay 0.
  for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(s == p.slot, stream.record.fx[s] != 0) << "slot " << s;
  // The record is the fields, in order, copied without conversion.
  ASSERT_EQ(4 * p.texts.size(), effects[0].size);
  // The fields start right after the `Krn_Channel` base.
  EXPECT_EQ(0, std::memcmp(effects[0].params.data(),
                           reinterpret_cast<const unsigned char*>(channel.get()) + sizeof(Krn_Channel),
                           effects[0].size));
  EXPECT_FALSE(Flag(*channel, p.texts.size()));
}

TEST_P(Dx8PluginTest, UnchangedChildrenReinstallOnlyIfTheSettersDoNotCompare) {
  const Dx8Plugin& p = *GetParam();
  Stream stream;
  ChannelPtr channel = Settled(p, stream);
  const HFX before = stream.record.fx[p.slot];
  bass_probe::ResetCallCounts();

  StreamCall(*channel, stream);

  const auto calls = bass_probe::CallCounts();
  // Comparing plug-ins make no library call for unchanged children and keep the handle. Others
  // remove the effect and set it again under a new handle, still leaving one effect.
  if (p.compares) {
    EXPECT_EQ(0u, calls.total());
    EXPECT_EQ(before, stream.record.fx[p.slot]);
  } else {
    EXPECT_EQ(1u, calls.remove_fx);
    EXPECT_EQ(1u, calls.set_fx);
    EXPECT_NE(before, stream.record.fx[p.slot]);
    EXPECT_EQ(1u, stream.Effects().size());
  }
}

TEST_P(Dx8PluginTest, MissingChildKeepsItsFieldWhileTheOthersRefresh) {
  const Dx8Plugin& p = *GetParam();
  // First, middle and last: a refresh that stopped at the gap would leave the later fields stale.
  for (std::size_t missing = 0; missing < p.texts.size(); ++missing) {
    SCOPED_TRACE("missing child " + std::to_string(missing));
    Stream stream;
    ChannelPtr channel = Settled(p, stream);
    channel->RemoveChild(static_cast<int>(missing));
    for (std::size_t i = 0; i < p.texts.size(); ++i)
      if (i != missing) channel->SetChildValue(static_cast<int>(i), p.other[i]);

    StreamCall(*channel, stream);

    for (std::size_t i = 0; i < p.texts.size(); ++i) {
      // The missing child's field keeps its neutral value, and every other field takes its `other`
      // value.
      const float expected = i == missing ? p.neutral[i] : p.other[i];
      EXPECT_EQ(StoredBits(p, i, expected), Field<std::uint32_t>(*channel, i)) << "child " << i;
    }
  }
}

TEST_P(Dx8PluginTest, HasChangedReturnsTheFlagOnceThenFalse) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  // The first call returns the raised flag and clears it, so the second call returns false.
  EXPECT_TRUE(vorlix::CallHasChanged(channel.get()));
  EXPECT_FALSE(vorlix::CallHasChanged(channel.get()));
  EXPECT_FALSE(Flag(*channel, p.texts.size()));
}

// The fields and the flag, as bytes.
std::vector<unsigned char> State(const Dx8Plugin& p, const Krn_Channel& channel) {
  // The fields plus the one flag byte after them, compared as raw bytes, so NaN payloads and
  // integer fields compare exactly.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&channel) + sizeof(Krn_Channel);
  return std::vector<unsigned char>(bytes, bytes + 4 * p.texts.size() + 1);
}

TEST_P(Dx8PluginTest, CopiesKeepFieldsAndTheirOwnFlag) {
  const Dx8Plugin& p = *GetParam();
  // A fresh source: starting fields, flag set; the assignment target's flag is clear.
  ChannelPtr original = harness::Create(p.guid);
  ChannelPtr copy = p.copy(*original);
  EXPECT_EQ(State(p, *original), State(p, *copy));
  // The copy gets a raised flag of its own.
  EXPECT_TRUE(Flag(*copy, p.texts.size()));
  EXPECT_EQ(static_cast<int>(p.texts.size()), copy->DeclaredChildCount());

  ChannelPtr assigned = harness::Create(p.guid);
  vorlix::CallHasChanged(assigned.get());
  p.assign(*assigned, *copy);
  EXPECT_TRUE(Flag(*assigned, p.texts.size()));
  // Assigning from `copy` did not consume `copy`'s flag.
  EXPECT_TRUE(vorlix::CallHasChanged(copy.get()));
  EXPECT_TRUE(Flag(*assigned, p.texts.size()));

  // A settled source: other values in every field, flag clear; the targets start afresh,
  // so a copy that kept its starting values or flag shows.
  Stream stream;
  ChannelPtr settled = harness::Create(p.guid);
  harness::Settle(*settled, p.other, stream.record);
  for (std::size_t i = 0; i < p.other.size(); ++i)
    ASSERT_EQ(StoredBits(p, i, p.other[i]), Field<std::uint32_t>(*settled, i)) << "child " << i;
  // The settled source's fields are `other` and its flag is clear, so both the copy and the
  // assigned target must match those bytes, flag included.
  EXPECT_EQ(State(p, *settled), State(p, *p.copy(*settled)));
  ChannelPtr fresh = harness::Create(p.guid);
  p.assign(*fresh, *settled);
  EXPECT_EQ(State(p, *settled), State(p, *fresh));
}

TEST_P(Dx8PluginTest, TwoInstancesOnOneStreamShareTheSlotAndTheLastWins) {
  const Dx8Plugin& p = *GetParam();
  Stream stream;
  ChannelPtr a = harness::Create(p.guid);
  ChannelPtr b = harness::Create(p.guid);
  StreamCall(*a, stream);
  const HFX first = stream.record.fx[p.slot];
  StreamCall(*b, stream);

  const auto effects = stream.Effects();
  ASSERT_EQ(1u, effects.size());
  // The second instance removed the first effect from the shared slot before installing its own,
  // so only one effect remains.
  EXPECT_NE(first, effects[0].handle);
  EXPECT_EQ(effects[0].handle, stream.record.fx[p.slot]);
}

TEST_P(Dx8PluginTest, ChangeIsConsumedByTheFirstStreamThatSeesIt) {
  const Dx8Plugin& p = *GetParam();
  if (!p.compares) GTEST_SKIP() << "reinstalls at every call";
  Stream one;
  Stream two;
  ChannelPtr channel = Settled(p, one);
  channel->SetChildValue(0, p.other[0]);
  StreamCall(*channel, one);
  // The first stream consumed the change, so the second stream call installs nothing there.
  StreamCall(*channel, two);
  EXPECT_EQ(0u, two.record.fx[p.slot]);
  EXPECT_TRUE(two.Effects().empty());
}

TEST_P(Dx8PluginTest, FailedInstallationLeavesTheSlotEmptyAndIsNotRemovedLater) {
  const Dx8Plugin& p = *GetParam();
  Stream stream;
  ChannelPtr channel = harness::Create(p.guid);
  BassStream gone{};
  // A freed handle, so installation on `gone` fails.
  gone.handle = BASS_StreamCreate(44100, 2);
  BASS_StreamFree(gone.handle);

  StreamCall(*channel, stream);  // a real effect in the real stream's slot
  gone.fx[p.slot] = 0;
  channel->SetChildValue(0, p.other[0]);
  StreamCall(*channel, gone);
  // A failed installation writes 0 into the slot.
  EXPECT_EQ(0u, gone.fx[p.slot]);

  bass_probe::ResetCallCounts();
  channel->SetChildValue(0, p.neutral[0]);
  // `gone` now names the real stream, which still holds the first effect, but its slot is empty.
  // So no removal is attempted and a new effect is added.
  gone.handle = stream.handle();
  gone.fx[p.slot] = 0;
  StreamCall(*channel, gone);
  EXPECT_EQ(0u, bass_probe::CallCounts().remove_fx);
  EXPECT_EQ(1u, bass_probe::CallCounts().set_fx);
  EXPECT_NE(0u, gone.fx[p.slot]);
}

TEST_P(Dx8PluginTest, SaveAppendsTheMarkerBlockAfterTheBaseData) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  KrnFileSaver base_only;
  ASSERT_TRUE(channel->Krn_Channel::SaveChannel(base_only));
  KrnFileSaver saver;
  ASSERT_TRUE(channel->SaveChannel(saver));

  std::vector<unsigned char> expected = base_only.FileBytes();
  // The tag `XXXX`, size 4 little-endian, then a fixed four-byte payload.
  const unsigned char marker[] = {'X', 'X', 'X', 'X', 4, 0, 0, 0, 0xEC, 0x51, 0x9A, 0x44};
  expected.insert(expected.end(), std::begin(marker), std::end(marker));
  EXPECT_EQ(expected, saver.FileBytes());
  EXPECT_TRUE(Flag(*channel, p.texts.size()));  // saving leaves the flag alone

  // Loading reads the base data back and steps over the marker.
  KrnFileLoader loader;
  ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));
  Krn_ChannelGroup group;
  EXPECT_TRUE(channel->LoadChannel(loader, &group));
  EXPECT_TRUE(loader.AtEnd());
}

TEST_P(Dx8PluginTest, FailedBaseSaveWritesNoMarker) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  KrnFileSaver measure;
  channel->SaveChannel(measure);
  // The three block calls (tag, size and data) are subtracted to get the base's call count.
  const std::size_t base_calls = measure.Calls() - 3;

  KrnFileSaver full(16);  // too small for the base data
  EXPECT_FALSE(channel->SaveChannel(full));
  // The failed base save stops the writer before any marker write.
  EXPECT_EQ(base_calls, full.Calls());
}

TEST_P(Dx8PluginTest, LoadToleratesAMissingOrMisSizedMarker) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  // Only the first and last fields are sampled. They must keep their bits through all three loads.
  const std::vector<float> before = {Field(*channel, 0), Field(*channel, p.texts.size() - 1)};

  {  // no marker after the base data
    KrnFileSaver saver;
    channel->Krn_Channel::SaveChannel(saver);
    KrnFileLoader loader;
    ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));
    EXPECT_TRUE(channel->LoadChannel(loader, nullptr));
    EXPECT_TRUE(loader.AtEnd());
  }
  {  // a marker of 8 bytes is stepped over whole, never copied into 4
    KrnFileSaver saver;
    channel->Krn_Channel::SaveChannel(saver);
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    saver.SaveTag("XXXX");
    saver.SaveBlockSize(8);
    saver.SaveDataToFile(eight, 8);
    saver.SaveTag("NEXT");
    saver.SaveBlockSize(0);
    KrnFileLoader loader;
    ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));
    EXPECT_TRUE(channel->LoadChannel(loader, nullptr));
    EXPECT_EQ("NEXT", loader.TagAtHand());
  }
  {  // a failing base load is passed on
    KrnFileLoader loader;
    KrnFileSaver saver;
    saver.SaveTag("XXXX");
    saver.SaveBlockSize(0);
    ASSERT_TRUE(loader.Open(saver.FileBytes(), nullptr));
    // A stream holding only the marker has no base data, so the base load fails and `LoadChannel`
    // returns false.
    EXPECT_FALSE(channel->LoadChannel(loader, nullptr));
  }
  EXPECT_TRUE(harness::SameBits(before[0], Field(*channel, 0)));
  EXPECT_TRUE(harness::SameBits(before[1], Field(*channel, p.texts.size() - 1)));
  // None of the three loads consumed the flag raised at creation.
  EXPECT_TRUE(Flag(*channel, p.texts.size()));
}

TEST_P(Dx8PluginTest, InitDllReturnsNullWhenTheAllocatorFails) {
  if (!alloc_hooks::kReachModules) GTEST_SKIP() << alloc_hooks::kWhyNotReached;
  const Dx8Plugin& p = *GetParam();
  const vorlix::PluginModule& module = harness::Module(p.guid);
  alloc_hooks::FailNextNothrowNew();
  EXPECT_EQ(nullptr, module.Create());
  // Only the single failed allocation affects creation. The next `Create` succeeds.
  ChannelPtr second = harness::Create(p.guid);  // only that one allocation failed
  EXPECT_NE(nullptr, second);
}

TEST_P(Dx8PluginTest, DeclaresExactlyTheAudioLibraryAsDependency) {
  const Dx8Plugin& p = *GetParam();
  ChannelPtr channel = harness::Create(p.guid);
  Krn_List list;
  channel->DoDependencyInit(&list);
  ASSERT_EQ(1, list.Count());
  EXPECT_STREQ("bass.dll", list.At(0));
}

TEST_P(Dx8PluginTest, StreamCallWithNothingChangedDoesNotAllocate) {
  const Dx8Plugin& p = *GetParam();
  if (!p.compares) GTEST_SKIP() << "reinstalls at every call";
  if (!alloc_hooks::kReachModules) GTEST_SKIP() << alloc_hooks::kWhyNotReached;
  Stream stream;
  ChannelPtr channel = Settled(p, stream);
  const std::size_t before = alloc_hooks::Allocations();
  StreamCall(*channel, stream);
  // A stream call with nothing changed leaves the allocation count unchanged.
  EXPECT_EQ(before, alloc_hooks::Allocations());
}

template <class Case, class Read>
void RunCases(const Dx8Plugin& p, std::span<const Case> cases, Read read) {
  Stream stream;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "child " << c.child << ": " << c.before << " -> " << c.value);
    std::vector<float> values = p.neutral;
    values[static_cast<std::size_t>(c.child)] = c.before;
    ChannelPtr channel = harness::Create(p.guid);
    harness::Settle(*channel, values, stream.record);
    channel->SetChildValue(c.child, c.value);
    const unsigned before = SetFxCalls();
    StreamCall(*channel, stream);
    read(*channel, c);
    EXPECT_EQ(c.raises, SetFxCalls() == before + 1);
  }
}

}  // namespace

void ExpectCases(const Dx8Plugin& p, std::span<const FloatCase> cases) {
  RunCases(p, cases, [](const Krn_Channel& channel, const FloatCase& c) {
    // A match is either bit-identical, or both values are NaN. NaN never equals itself, and its
    // payload may differ.
    const float stored = Field(channel, static_cast<std::size_t>(c.child));
    EXPECT_TRUE(harness::SameBits(c.stored, stored) || (std::isnan(c.stored) && std::isnan(stored)))
        << "stored " << stored << ", expected " << c.stored;
  });
}

void ExpectCases(const Dx8Plugin& p, std::span<const IntegerCase> cases) {
  RunCases(p, cases, [](const Krn_Channel& channel, const IntegerCase& c) {
    // Integer fields are compared as their raw 32 bits.
    EXPECT_EQ(c.stored, Field<std::uint32_t>(channel, static_cast<std::size_t>(c.child)));
  });
}
