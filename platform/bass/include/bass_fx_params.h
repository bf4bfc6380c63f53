// The DirectX 8 effects' parameter fields, each with its documented range and default:
// the one place they are written, read by the library, its processors and the hosts.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "bass.h"

namespace bass_fx {

struct FieldRange {
  bool integer;  // an unsigned 32-bit field; otherwise a float
  float lo;
  float hi;
};

inline constexpr std::size_t kMaxFields = 7;
inline constexpr std::size_t kMaxRecordSize = 4 * kMaxFields;

struct EffectParams {
  DWORD type;
  std::size_t field_count;
  std::array<FieldRange, kMaxFields> ranges;
  std::array<float, kMaxFields> defaults;  // an integer field's default is a whole number

  constexpr std::size_t record_size() const { return 4 * field_count; }
};

constexpr FieldRange Float(float lo, float hi) { return {false, lo, hi}; }
constexpr FieldRange Uint(float lo, float hi) { return {true, lo, hi}; }

// Fields in the order of each effect's BASS_DX8_* record.
inline constexpr std::array<EffectParams, 8> kEffects = {{
    {BASS_FX_DX8_CHORUS, 7,
     {Float(0, 100), Float(0, 100), Float(-99, 99), Float(0, 10), Uint(0, 1), Float(0, 20), Uint(0, 4)},
     {50, 10, 25, 1.1f, 1, 16, BASS_DX8_PHASE_90}},
    {BASS_FX_DX8_COMPRESSOR, 6,
     {Float(-60, 60), Float(0.01f, 500), Float(50, 3000), Float(-60, 0), Float(1, 100), Float(0, 4)},
     {0, 10, 200, -20, 3, 4}},
    {BASS_FX_DX8_DISTORTION, 5,
     {Float(-60, 0), Float(0, 100), Float(100, 8000), Float(100, 8000), Float(100, 8000)},
     {-18, 15, 2400, 2400, 8000}},
    {BASS_FX_DX8_ECHO, 5,
     {Float(0, 100), Float(0, 100), Float(1, 2000), Float(1, 2000), Uint(0, 1)},
     {50, 50, 500, 500, 0}},
    {BASS_FX_DX8_FLANGER, 7,
     {Float(0, 100), Float(0, 100), Float(-99, 99), Float(0, 10), Uint(0, 1), Float(0, 4), Uint(0, 4)},
     {50, 100, -50, 0.25f, 1, 2, BASS_DX8_PHASE_ZERO}},
    {BASS_FX_DX8_GARGLE, 2, {Uint(1, 1000), Uint(0, 1)}, {20, 0}},
    {BASS_FX_DX8_PARAMEQ, 3, {Float(80, 16000), Float(1, 36), Float(-15, 15)}, {8000, 12, 0}},
    {BASS_FX_DX8_REVERB, 4,
     {Float(-96, 0), Float(-96, 0), Float(0.001f, 3000), Float(0.001f, 0.999f)},
     {0, 0, 1000, 0.001f}},
}};

// Null for a type the library does not offer (6, the I3DL2 reverb, included).
constexpr const EffectParams* Find(DWORD type) {
  for (const EffectParams& effect : kEffects)
    if (effect.type == type) return &effect;
  return nullptr;
}

// Each field's default as a number, in record order; empty for an unknown type.
// (Searched without a pointer test, which GCC's sanitizers keep out of constant expressions.)
constexpr std::span<const float> DefaultValues(DWORD type) {
  for (const EffectParams& effect : kEffects)
    if (effect.type == type) return std::span<const float>(effect.defaults.data(), effect.field_count);
  return {};
}

// The default record's bytes (zero past the record's end).
inline std::array<unsigned char, kMaxRecordSize> DefaultBytes(const EffectParams& effect) {
  std::array<unsigned char, kMaxRecordSize> bytes{};
  for (std::size_t i = 0; i < effect.field_count; ++i) {
    if (effect.ranges[i].integer) {
      const auto v = static_cast<std::uint32_t>(effect.defaults[i]);  // whole and in range by construction
      std::memcpy(bytes.data() + 4 * i, &v, 4);
    } else {
      std::memcpy(bytes.data() + 4 * i, &effect.defaults[i], 4);
    }
  }
  return bytes;
}

// The default record of `type`, which must be an offered type whose record is `Record`.
template <class Record>
Record DefaultRecord(DWORD type) {
  const EffectParams* effect = Find(type);
  Record record{};
  if (effect && effect->record_size() == sizeof(Record)) {
    const auto bytes = DefaultBytes(*effect);
    std::memcpy(&record, bytes.data(), sizeof(Record));
  }
  return record;
}

// True when every field of `record` lies in its documented range (and no float is not a number).
inline bool InRange(const EffectParams& effect, const void* record) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  for (std::size_t i = 0; i < effect.field_count; ++i) {
    const FieldRange& range = effect.ranges[i];
    if (range.integer) {
      std::uint32_t v;
      std::memcpy(&v, bytes + 4 * i, 4);
      if (v < static_cast<std::uint32_t>(range.lo) || v > static_cast<std::uint32_t>(range.hi)) return false;
    } else {
      float v;
      std::memcpy(&v, bytes + 4 * i, 4);
      if (std::isnan(v) || v < range.lo || v > range.hi) return false;
    }
  }
  return true;
}

// Brings every field of `record` into its range: a value outside takes the bound it
// crossed, a float that is not a number takes the low bound.
inline void ClampIntoRange(const EffectParams& effect, void* record) {
  auto* bytes = static_cast<unsigned char*>(record);
  for (std::size_t i = 0; i < effect.field_count; ++i) {
    const FieldRange& range = effect.ranges[i];
    if (range.integer) {
      std::uint32_t v;
      std::memcpy(&v, bytes + 4 * i, 4);
      const auto lo = static_cast<std::uint32_t>(range.lo), hi = static_cast<std::uint32_t>(range.hi);
      v = v < lo ? lo : (v > hi ? hi : v);
      std::memcpy(bytes + 4 * i, &v, 4);
    } else {
      float v;
      std::memcpy(&v, bytes + 4 * i, 4);
      v = v >= range.lo ? (v <= range.hi ? v : range.hi) : range.lo;
      std::memcpy(bytes + 4 * i, &v, 4);
    }
  }
}

}  // namespace bass_fx
