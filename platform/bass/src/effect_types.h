// The DirectX 8 effect types the library offers: record size, field ranges, defaults.
#pragma once

#include <array>
#include <cstddef>

#include "bass.h"

namespace bass_impl {

struct FieldRange {
  bool integer;  // an unsigned 32-bit field; otherwise a float
  float lo;
  float hi;
};

struct EffectType {
  DWORD type;
  std::size_t field_count;
  std::array<FieldRange, 7> fields;
  std::array<unsigned char, 28> defaults;
};

// Null for a type the library does not offer.
const EffectType* FindEffectType(DWORD type);

// True when every field of `record` lies in its documented range (and no float is
// not a number).
bool InRange(const EffectType& type, const void* record);

}  // namespace bass_impl
