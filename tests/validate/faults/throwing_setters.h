// Force-included into a copy of a real plug-in's source: its compare-and-store setters
// throw at a value that is not a number, where plug-in code must throw nothing.
#pragma once

#include <cmath>
#include <stdexcept>

#include "frame/plugin.h"

namespace frame {
inline void CompareClampStoreOrThrow(float& field, float v, const FloatParam& p, bool& changed) {
  if (std::isnan(v)) throw std::domain_error("a setter was handed a value that is not a number");
  CompareClampStore(field, v, p, changed);
}
}  // namespace frame

#define CompareClampStore CompareClampStoreOrThrow
