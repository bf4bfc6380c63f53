// The setter rules that the plug-ins' parameter fields follow.
#pragma once

#include <cstdint>

namespace frame {

// A float parameter: the display text of its child and the bounds its setter keeps.
struct FloatParam {
  const char* text;
  float lo;
  float hi;
};

// Compare, clamp, store, flag. The comparison uses the value before clamping, so a
// child that stays out of range stores the bound and raises the flag every time;
// a value that is not a number equals nothing and is stored as it is.
inline void CompareClampStore(float& field, float v, const FloatParam& p, bool& changed) {
  if (v == field) return;
  field = v < p.lo ? p.lo : (v > p.hi ? p.hi : v);
  changed = true;
}

// Clamp (upper bound tested first), store and flag at every call, with no comparison.
inline void ClampStore(float& field, float v, const FloatParam& p, bool& changed) {
  field = v > p.hi ? p.hi : (v < p.lo ? p.lo : v);
  changed = true;
}

// A selector: values up to `highest` are kept, anything else becomes `fallback`.
// The comparison uses the value before it is replaced.
inline void CompareSelectStore(std::uint32_t& field, std::uint32_t v, std::uint32_t highest,
                               std::uint32_t fallback, bool& changed) {
  if (v == field) return;
  field = v <= highest ? v : fallback;
  changed = true;
}

}  // namespace frame
