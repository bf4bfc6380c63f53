// Force-included into a copy of a real plug-in's source: its compare-and-store setters
// take memory at every call, so that every stream operation allocates, changed or not.
#pragma once

#include <new>

#include "frame/plugin.h"

namespace frame {
inline void CompareClampStoreAllocating(float& field, float v, const FloatParam& p, bool& changed) {
  // Called directly, so the compiler may not leave the allocation out.
  void* scratch = ::operator new(sizeof(float));
  ::operator delete(scratch);
  CompareClampStore(field, v, p, changed);
}
}  // namespace frame

#define CompareClampStore CompareClampStoreAllocating
