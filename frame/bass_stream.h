// The stream record that a stream channel hands to the effect plug-ins, and the
// effect slot that each DirectX 8 effect kind occupies in it.
#pragma once

#include <cstddef>

#include "bass.h"

// Owned by the stream channel; the plug-ins only read the handle and rewrite slots.
struct BassStream {
  DWORD handle;   // the audio library's stream handle
  HFX fx[8];      // one effect handle per kind, 0 for none
};
static_assert(sizeof(BassStream) == 36);
static_assert(offsetof(BassStream, handle) == 0);
static_assert(offsetof(BassStream, fx) == 4 && sizeof(HFX) == 4);

namespace frame {

struct EffectKind {
  DWORD type;        // the library's effect type number
  std::size_t slot;  // index into BassStream::fx (byte 4 + 4 * slot)
};

inline constexpr EffectKind kChorus{BASS_FX_DX8_CHORUS, 0};
inline constexpr EffectKind kCompressor{BASS_FX_DX8_COMPRESSOR, 1};
inline constexpr EffectKind kDistortion{BASS_FX_DX8_DISTORTION, 2};
inline constexpr EffectKind kEcho{BASS_FX_DX8_ECHO, 3};
inline constexpr EffectKind kFlanger{BASS_FX_DX8_FLANGER, 4};
inline constexpr EffectKind kGargle{BASS_FX_DX8_GARGLE, 5};
inline constexpr EffectKind kParamEq{BASS_FX_DX8_PARAMEQ, 6};
inline constexpr EffectKind kReverb{BASS_FX_DX8_REVERB, 7};

// The byte of each kind's slot in the record, as the stream channel lays it out.
constexpr std::size_t SlotByte(const EffectKind& kind) { return offsetof(BassStream, fx) + sizeof(HFX) * kind.slot; }
static_assert(SlotByte(kChorus) == 4 && SlotByte(kCompressor) == 8 && SlotByte(kDistortion) == 12 &&
              SlotByte(kEcho) == 16 && SlotByte(kFlanger) == 20 && SlotByte(kGargle) == 24 &&
              SlotByte(kParamEq) == 28 && SlotByte(kReverb) == 32);

}  // namespace frame
