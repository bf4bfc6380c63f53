// The host's type descriptor and child declaration record, byte for byte as they
// cross the module boundary (little-endian, 32-bit integers).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorlix/export.h"
#include "vorlix/guid.h"

// 132 bytes. The host's constructor gives every field a value: the name empty (all
// zero), both GUIDs {11111111-1111-1111-1111-111111111111}, the integers zero.
struct VORLIX_API ChannelType {
  ChannelType();

  char name[80];
  GUID type;
  GUID secondType;
  std::int32_t values[5];  // bytes 112..131; what they mean is the host's
};

// 264 bytes, passed by value to Krn_Channel::SetChildCreateType. It has no
// constructor beyond ChannelType's: the declaring channel sets the rest.
struct ChildCreation {
  ChannelType channel;        // 0: the declaring channel's name; the child's type GUID at 80
  std::int32_t index;         // 132
  std::uint8_t flag136;       // 136
  std::uint8_t flag137;       // 137
  char displayText[102];      // 138: NUL-terminated
  GUID extra;                 // 240
  std::int32_t value256;      // 256
  std::int32_t value260;      // 260
};

static_assert(sizeof(ChannelType) == 132);
static_assert(offsetof(ChannelType, type) == 80);
static_assert(offsetof(ChannelType, secondType) == 96);
static_assert(offsetof(ChannelType, values) == 112);
static_assert(sizeof(ChildCreation) == 264);
static_assert(offsetof(ChildCreation, index) == 132);
static_assert(offsetof(ChildCreation, flag136) == 136);
static_assert(offsetof(ChildCreation, flag137) == 137);
static_assert(offsetof(ChildCreation, displayText) == 138);
static_assert(offsetof(ChildCreation, extra) == 240);
static_assert(offsetof(ChildCreation, value256) == 256);
static_assert(offsetof(ChildCreation, value260) == 260);

namespace vorlix {

// The type of every parameter child: {BE69CCC4-CFC1-4362-AC81-767D199BBFC3}.
inline constexpr GUID kValueChannelType = *ParseGuid("BE69CCC4-CFC1-4362-AC81-767D199BBFC3");

}  // namespace vorlix
