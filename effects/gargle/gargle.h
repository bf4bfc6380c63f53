// The gargle plug-in: a DirectX 8 gargle on a stream, reinstalled with its two
// children's values at every stream call.
#pragma once

#include <cstdint>

#include "frame/plugin.h"

class ORU_EXPORT Oru_GargleStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_GargleStream)
  // Refreshes both settings; with a child present (or a setter called since the
  // last call), replaces the stream's gargle.
  virtual void SetStreamGargle(BassStream* stream);

  // The setters store and raise the flag at every call: they do not compare.
  void RefreshParms();
  void setRate(float v);
  void setWaveShape(float v);

 private:
  // In the order of BASS_DX8_GARGLE.
  std::uint32_t rate;       // 0 to 1000 Hz
  std::uint32_t waveShape;  // 0 triangle, 1 square
  bool changed;
};
