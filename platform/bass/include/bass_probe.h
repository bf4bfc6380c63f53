// What the audio library holds, for hosts and tests: the effects on a stream and
// how many times each entry point was called. Not part of the plug-ins' interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "bass.h"

namespace bass_probe {

struct Effect {
  HFX handle;
  DWORD type;
  int priority;
  std::size_t size;                       // bytes of the parameter record
  std::array<unsigned char, 28> params;   // the record as last accepted

  template <class Record>
  Record As() const {
    static_assert(sizeof(Record) <= sizeof(params));
    Record r;
    std::memcpy(&r, params.data(), sizeof(Record));
    return r;
  }
};

struct Calls {
  unsigned set_fx = 0;
  unsigned remove_fx = 0;
  unsigned set_parameters = 0;
  unsigned set_eax_mix = 0;
  unsigned set_eax_parameters = 0;
  unsigned total() const { return set_fx + remove_fx + set_parameters + set_eax_mix + set_eax_parameters; }
};

struct EaxParameters {
  int environment;
  float volume;
  float decay;
  float damping;
};

// The last record handed to BASS_FXSetParameters, as the caller filled it, and the
// library's answer: what a plug-in really asked of the library, refused or not.
struct ParametersCall {
  HFX fx = 0;
  DWORD type = 0;        // the effect's type, when `fx` was an effect
  std::size_t size = 0;  // bytes of `record`: the type's record size; 0 for an unknown handle or no record
  std::array<unsigned char, 28> record{};
  int error = BASS_OK;   // BASS_OK when accepted
};

// The effects on `stream`, in processing order (higher priority first, then in the
// order installed). Empty for an unknown stream.
BASS_API std::vector<Effect> Effects(DWORD stream);
BASS_API Calls CallCounts();
BASS_API void ResetCallCounts();
// The last call of BASS_FXSetParameters since the library was loaded (all zero before
// the first); CallCounts().set_parameters tells whether one came since a given moment.
BASS_API ParametersCall LastParametersCall();
// The EAX mix of `stream`; -1 for an unknown stream.
BASS_API float EaxMix(DWORD stream);
BASS_API EaxParameters Eax();
// The record size of a DirectX 8 effect type; 0 for a type the library does not offer.
BASS_API std::size_t RecordSize(DWORD type);

// Entry points whose next call can be made to fail, for a caller's failure paths
// that the library's own state cannot reach (a code it never sets, a refusal after
// a call that succeeded).
enum class Entry { kSetEaxMix, kSetEaxParameters };
// The next call of `entry` is counted, changes nothing and fails with `code`, which
// BASS_ErrorGetCode then returns on the calling thread. Later calls behave normally.
BASS_API void FailNextCall(Entry entry, int code);

}  // namespace bass_probe
