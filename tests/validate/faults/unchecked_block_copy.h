// Force-included into a copy of a real plug-in's source: its load copies its block
// whole into its 4-byte buffer, whatever the block's size. A longer block overruns the
// buffer; the validator must survive that and report it.
#pragma once

#include <cstring>

#include "frame/plugin.h"

namespace frame {
inline bool ReadBlockUnchecked(KrnFileLoader& loader, const char* tag, void* destination, unsigned long) {
  char name[5] = {};
  std::memcpy(name, tag, 4);
  if (!loader.GetInfoIfTag(name)) return false;
  loader.CopyTagDataToPointer(destination);
  return true;
}
}  // namespace frame

#define ReadBlock ReadBlockUnchecked
