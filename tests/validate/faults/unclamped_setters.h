// Force-included into a copy of a real plug-in's source: its compare-and-store setters
// keep what they are given, without clamping it into their bounds.
#pragma once

#include "frame/plugin.h"

namespace frame {
inline void CompareStoreUnclamped(float& field, float v, const FloatParam&, bool& changed) {
  if (v == field) return;
  field = v;
  changed = true;
}
}  // namespace frame

#define CompareClampStore CompareStoreUnclamped
