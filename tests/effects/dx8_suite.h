// What every DirectX 8 effect plug-in shares, tested once for each of them: each
// plug-in's test file describes its module and instantiates the suite.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "harness.h"

struct Dx8Plugin {
  const char* guid;
  const char* channel_name;
  DWORD type;
  std::size_t slot;                 // index of its BassStream slot
  std::vector<const char*> texts;   // display texts, in child order
  std::vector<float> neutral;       // child values equal to the starting fields, all accepted by the library
  std::vector<float> other;         // another accepted value for each child, stored as it is
  std::string fields;               // per child: 'f' a float field, 'u' an unsigned integer field
  bool compares;                    // setters store only a value that differs from the field
  // Copy construction and assignment, which only the plug-in's own header offers.
  harness::ChannelPtr (*copy)(const Krn_Channel& source);
  void (*assign)(Krn_Channel& target, const Krn_Channel& source);
};

class Dx8PluginTest : public ::testing::TestWithParam<const Dx8Plugin*> {};

// Prints the channel name as the test's parameter name.
std::string Dx8PluginName(const ::testing::TestParamInfo<const Dx8Plugin*>& info);

// One setter case: child `child` goes from `before` to `value`; the field then holds
// `stored`, and the stream operation reinstalls the effect exactly when `raises`.
struct FloatCase {
  int child;
  float before;
  float value;
  float stored;
  bool raises;
};
struct IntegerCase {
  int child;
  float before;
  float value;
  std::uint32_t stored;
  bool raises;
};

void ExpectCases(const Dx8Plugin& plugin, std::span<const FloatCase> cases);
void ExpectCases(const Dx8Plugin& plugin, std::span<const IntegerCase> cases);
