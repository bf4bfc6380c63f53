// The host's records and channel base as the plug-ins see them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vorlix/channel_type.h"
#include "vorlix/debug.h"
#include "vorlix/krn_channel.h"

namespace {

// Reads the raw object bytes in three ranges covering offsets 0 to 131. ASSERT_EQ stops at the
// first mismatch and prints its offset.
TEST(ChannelTypeBytes, ConstructorLeavesNameEmptyGuidsElevenAndIntegersZero) {
  ChannelType type;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&type);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(0, bytes[i]) << i;
  for (int i = 80; i < 112; ++i) ASSERT_EQ(0x11, bytes[i]) << i;
  for (int i = 112; i < 132; ++i) ASSERT_EQ(0, bytes[i]) << i;
}

TEST(GuidLayout, FirstThreeNumbersAreLittleEndianThenEightBytes) {
  const GUID g = vorlix::kValueChannelType;  // {BE69CCC4-CFC1-4362-AC81-767D199BBFC3}
  const unsigned char expected[16] = {0xC4, 0xCC, 0x69, 0xBE, 0xC1, 0xCF, 0x62, 0x43,
                                      0xAC, 0x81, 0x76, 0x7D, 0x19, 0x9B, 0xBF, 0xC3};
  // The stored bytes are compared as well as the text, so FormatGuid must turn the stored value
  // back into upper-case hyphenated text.
  EXPECT_EQ(0, std::memcmp(expected, &g, 16));
  EXPECT_EQ("BE69CCC4-CFC1-4362-AC81-767D199BBFC3", vorlix::FormatGuid(g));
}

TEST(GuidText, OnlyTheHyphenatedThirtySixCharacterFormIsAGuid) {
  const std::pair<const char*, bool> cases[] = {
      {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3", true},
      {"5d0a7e21-3b9c-4f62-a1d4-70e8c2b915f3", true},
      {"{5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3}", false},
      {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F", false},
      {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3A", false},
      {"5D0A7E21+3B9C-4F62-A1D4-70E8C2B915F3", false},
      {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915G3", false},
      {"../../../../../../tmp/evil-module/x.so", false},
      {"", false},
  };
  // Lower case is accepted. Braces, one character short or long, a wrong separator, a non-hex
  // digit, path-like text and the empty string are refused.
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid, vorlix::ParseGuid(text).has_value()) << text;
  // A lower-case parse prints back in upper case.
  EXPECT_EQ("5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3",
            vorlix::FormatGuid(*vorlix::ParseGuid("5d0a7e21-3b9c-4f62-a1d4-70e8c2b915f3")));
}

class RecordingSink : public vorlix::DebugSink {
 public:
  // Records each functor index with its text, in call order.
  void Show(int functor, const char* text) override { shown.emplace_back(functor, text); }
  std::vector<std::pair<int, std::string>> shown;
};

TEST(EngineContext, IsTheThirdWordOfAChannelAndHoldsTheTwoFunctors) {
  Krn_Channel channel;
  EngineContext* at_byte_8;
  // memcpy reads the pointer stored at byte 8 without a misaligned or aliasing access.
  std::memcpy(&at_byte_8, reinterpret_cast<const unsigned char*>(&channel) + 8, sizeof(at_byte_8));
  ASSERT_EQ(&vorlix::DefaultEngine(), at_byte_8);

  RecordingSink sink;
  vorlix::SetDebugSink(&sink);
  // Reached as the bytes say: the functors at bytes 4 and 28 of the context.
  const auto* context = reinterpret_cast<const unsigned char*>(at_byte_8);
  (*reinterpret_cast<const ShowDebugMessage*>(context + 4))("first");
  (*reinterpret_cast<const ShowDebugMessage*>(context + 28))("second");
  // The sink is a local, so it is unset before the test ends and no later message reaches a
  // destroyed object.
  vorlix::SetDebugSink(nullptr);

  // The functor at byte 4 reports as 0 and the one at byte 28 as 1.
  const std::vector<std::pair<int, std::string>> expected = {{0, "first"}, {1, "second"}};
  EXPECT_EQ(expected, sink.shown);
}

ChildCreation Record(const char* text) {
  ChildCreation record;
  record.channel.type = vorlix::kValueChannelType;
  record.index = 0;
  // strcpy does no bound check, so text must fit displayText.
  std::strcpy(record.displayText, text);
  return record;
}

TEST(Children, AreCreatedFromValueDeclarationsAndOwnedByTheChannel) {
  Krn_Channel channel;
  channel.SetChildCreateType(Record("a"), 0);
  ChildCreation other = Record("not a value");
  other.channel.type = GUID{};
  channel.SetChildCreateType(other, 1);
  channel.SetChildCreateType(Record("c"), 3);  // index 2 never declared
  channel.CreateChildren();

  // Only value-typed declarations make children: index 1 has another type, 2 was never declared,
  // and -1 and 4 lie outside the declared indices.
  EXPECT_NE(nullptr, channel.GetChild(0));
  EXPECT_EQ(nullptr, channel.GetChild(1));
  EXPECT_EQ(nullptr, channel.GetChild(2));
  EXPECT_EQ(nullptr, channel.DeclaredChild(2));
  EXPECT_NE(nullptr, channel.GetChild(3));
  EXPECT_EQ(nullptr, channel.GetChild(-1));
  EXPECT_EQ(nullptr, channel.GetChild(4));

  ASSERT_TRUE(channel.SetChildValue(3, 2.5f));
  // The copy is taken while child 3 holds 2.5, so removing it from the original leaves the copy's
  // own child and value.
  Krn_Channel copy(channel);
  channel.RemoveChild(3);
  EXPECT_EQ(nullptr, channel.GetChild(3));
  // Setting a removed child fails rather than creating it again.
  EXPECT_FALSE(channel.SetChildValue(3, 1.0f));
  ASSERT_NE(nullptr, copy.GetChild(3));  // the copy has children of its own
  EXPECT_EQ(2.5f, static_cast<Krn_ValueChannel*>(copy.GetChild(3))->GetValue());
}

}  // namespace
