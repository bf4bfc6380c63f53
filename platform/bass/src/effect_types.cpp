// Documented ranges and defaults of the DirectX 8 effects.
#include "effect_types.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace bass_impl {
namespace {

// F marks a float field and U an unsigned 32-bit integer field; the first member fills
// FieldRange::integer.
constexpr FieldRange F(float lo, float hi) { return {false, lo, hi}; }
constexpr FieldRange U(float lo, float hi) { return {true, lo, hi}; }

// The record must be at most 28 bytes, which is seven 4-byte fields; a shorter record leaves the
// trailing bytes of the array zero.
template <class Record>
std::array<unsigned char, 28> Bytes(const Record& record) {
  std::array<unsigned char, 28> bytes{};
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

// The table is built on the first call and kept. Each entry's ranges follow the record's field
// order, with field i at byte 4*i, which is the offset InRange reads.
const std::array<EffectType, 8>& Types() {
  static const std::array<EffectType, 8> types = {{
      {BASS_FX_DX8_CHORUS, 7,
       {F(0, 100), F(0, 100), F(-99, 99), F(0, 10), U(0, 1), F(0, 20), U(0, 4)},
       Bytes(BASS_DX8_CHORUS{50, 10, 25, 1.1f, 1, 16, BASS_DX8_PHASE_90})},
      {BASS_FX_DX8_COMPRESSOR, 6,
       {F(-60, 60), F(0.01f, 500), F(50, 3000), F(-60, 0), F(1, 100), F(0, 4)},
       Bytes(BASS_DX8_COMPRESSOR{0, 10, 200, -20, 3, 4})},
      {BASS_FX_DX8_DISTORTION, 5,
       {F(-60, 0), F(0, 100), F(100, 8000), F(100, 8000), F(100, 8000)},
       Bytes(BASS_DX8_DISTORTION{-18, 15, 2400, 2400, 8000})},
      {BASS_FX_DX8_ECHO, 5,
       {F(0, 100), F(0, 100), F(1, 2000), F(1, 2000), U(0, 1)},
       Bytes(BASS_DX8_ECHO{50, 50, 500, 500, 0})},
      {BASS_FX_DX8_FLANGER, 7,
       {F(0, 100), F(0, 100), F(-99, 99), F(0, 10), U(0, 1), F(0, 4), U(0, 4)},
       Bytes(BASS_DX8_FLANGER{50, 100, -50, 0.25f, 1, 2, BASS_DX8_PHASE_ZERO})},
      {BASS_FX_DX8_GARGLE, 2, {U(1, 1000), U(0, 1)}, Bytes(BASS_DX8_GARGLE{20, 0})},
      {BASS_FX_DX8_PARAMEQ, 3, {F(80, 16000), F(1, 36), F(-15, 15)},
       Bytes(BASS_DX8_PARAMEQ{8000, 12, 0})},
      {BASS_FX_DX8_REVERB, 4, {F(-96, 0), F(-96, 0), F(0.001f, 3000), F(0.001f, 0.999f)},
       Bytes(BASS_DX8_REVERB{0, 0, 1000, 0.001f})},
  }};
  return types;
}

}  // namespace

// This is a linear search over the eight entries; the first matching type wins.
const EffectType* FindEffectType(DWORD type) {
  for (const EffectType& t : Types())
    if (t.type == type) return &t;
  return nullptr;
}

// `record` must hold at least 4 * field_count bytes. For example, a gargle record whose first
// field is 0 fails, because U(1, 1000) requires 1 to 1000.
bool InRange(const EffectType& type, const void* record) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  for (std::size_t i = 0; i < type.field_count; ++i) {
    const FieldRange& range = type.fields[i];
    if (range.integer) {
      std::uint32_t v;
      // Copying the bytes out avoids unaligned or type-punned reads of the caller's record.
      std::memcpy(&v, bytes + 4 * i, 4);
      if (v < static_cast<std::uint32_t>(range.lo) || v > static_cast<std::uint32_t>(range.hi)) return false;
    } else {
      float v;
      std::memcpy(&v, bytes + 4 * i, 4);
      // Every comparison with NaN is false, so without the explicit isnan check a NaN field would
      // pass both bounds.
      if (std::isnan(v) || v < range.lo || v > range.hi) return false;
    }
  }
  return true;
}

}  // namespace bass_impl
