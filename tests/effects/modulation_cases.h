// The waveform (child 4) and phase (child 6) rules that the chorus and the flanger
// share: the float child truncated to 64 bits, its low 32 bits compared with the
// field before a value outside the set is replaced.
#pragma once

#include <limits>

#include "dx8_suite.h"

inline const IntegerCase kWaveformAndPhaseCases[] = {
    // waveform: 0 and 1 kept, anything else becomes 1
    {4, 1.0f, 0.9f, 0, true},
    {4, 0.0f, 1.7f, 1, true},
    {4, 0.0f, 2.0f, 1, true},
    {4, 2.0f, 2.0f, 1, true},   // 2 is compared with the stored 1: raises at every refresh
    {4, 0.0f, -1.0f, 1, true},  // arrives as 4294967295
    {4, 1.0f, 1.9f, 1, false},  // converts to the stored value
    {4, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0, true},
    // phase: 0 to 4 kept, anything else becomes 2, not 4
    {6, 0.0f, 3.0f, 3, true},
    {6, 0.0f, 4.9f, 4, true},
    {6, 0.0f, 5.0f, 2, true},
    {6, 0.0f, -1.0f, 2, true},
    {6, 7.0f, 7.0f, 2, true},   // stays out of the set: raises at every refresh
    {6, 7.0f, 2.0f, 2, false},  // the replacement it already holds
    {6, 4.0f, -0.5f, 0, true},
    {6, 3.0f, std::numeric_limits<float>::quiet_NaN(), 0, true},
};
