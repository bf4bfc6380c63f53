// Putting a DirectX 8 effect on a stream in place of the one its slot holds.
#pragma once

#include "bass_stream.h"

namespace frame {

// Removes the effect in the kind's slot (if any), installs a new one at priority 0,
// keeps its handle in the slot and gives it `record`. A failed installation leaves
// the slot 0 and is not reported; the removal and parameter results are ignored.
void InstallEffect(BassStream& stream, const EffectKind& kind, const void* record);

template <class Record>
void InstallEffect(BassStream* stream, const EffectKind& kind, const Record& record) {
  InstallEffect(*stream, kind, static_cast<const void*>(&record));
}

}  // namespace frame
