// The parametric equaliser plug-in: one DirectX 8 equaliser band on a stream,
// reinstalled with its three children's values at every stream call.
#pragma once

#include "frame/plugin.h"

class ORU_EXPORT Oru_channelParamEQ : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_channelParamEQ)
  // Refreshes the three settings; with a child present (or a setter called since
  // the last call), replaces the stream's equaliser.
  virtual void SetStreamParamEQ(BassStream* stream);

  // The setters clamp, store and raise the flag at every call: they do not compare.
  void RefreshParms();
  void setCenter(float v);
  void setBandWidth(float v);
  void setGain(float v);

 private:
  // In the order of BASS_DX8_PARAMEQ.
  float center;
  float bandwidth;
  float gain;
  bool changed;
};
