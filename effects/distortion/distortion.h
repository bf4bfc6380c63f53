// The distortion plug-in: a DirectX 8 distortion on a stream, kept in step with five children.
#pragma once

#include "frame/plugin.h"

class ORU_EXPORT Oru_DistorsionStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_DistorsionStream)
  // Refreshes the five settings; when one changed, replaces the stream's distortion.
  virtual void SetStreamDistorsion(BassStream* stream);

 private:
  void RefreshParms();
  void setGain(float v);
  void setEdge(float v);
  void setCenterFreq(float v);
  void setBandwith(float v);
  void setLowPassCut(float v);

  // In the order of BASS_DX8_DISTORTION.
  float gain;
  float edge;
  float centerFrequency;
  float bandwidth;
  float lowPassCutoff;
  bool changed;
};
