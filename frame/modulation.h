// The waveform and phase selectors of the modulated-delay effects (chorus, flanger).
#pragma once

#include <cstdint>

#include "bass.h"
#include "setters.h"

namespace frame {

// The selector setters keep their `unsigned long` parameter, which is wider than the
// 32-bit fields on 64-bit platforms; the value is its low 32 bits, as TruncateLow32
// produced them, both for the comparison and for the store.
constexpr std::uint32_t Low32(unsigned long v) { return static_cast<std::uint32_t>(v); }

// 0 (triangle) and 1 (sine) are kept; anything else becomes sine.
inline void CompareSelectWaveform(std::uint32_t& field, unsigned long w, bool& changed) {
  CompareSelectStore(field, Low32(w), 1, 1, changed);
}

// Phase codes 0 to 4 are kept; anything else becomes the zero phase, not the
// highest code, so a child above 4 raises the flag at every refresh.
inline void CompareSelectPhase(std::uint32_t& field, unsigned long p, bool& changed) {
  CompareSelectStore(field, Low32(p), BASS_DX8_PHASE_180, BASS_DX8_PHASE_ZERO, changed);
}

}  // namespace frame
