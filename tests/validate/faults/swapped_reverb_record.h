// Force-included into a copy of the reverb's source: its record is filled with the
// time and the high-frequency ratio the wrong way round.
#pragma once

#include "frame/plugin.h"

struct SwappedReverbRecord {
  SwappedReverbRecord(float gain, float mix, float time, float ratio) : fields{gain, mix, ratio, time} {}
  float fields[4];
};
static_assert(sizeof(SwappedReverbRecord) == sizeof(BASS_DX8_REVERB));

#define BASS_DX8_REVERB SwappedReverbRecord
