// Decoding a whole audio file into interleaved float frames.
#pragma once

#include <vector>

#include "bass.h"

namespace bass_impl {

struct DecodedFile {
  DWORD freq = 0;
  DWORD chans = 0;
  std::vector<float> samples;  // interleaved
};

// Returns BASS_OK or the error code that BASS_StreamCreateFile reports.
int DecodeFile(const char* path, DecodedFile* out);

}  // namespace bass_impl
