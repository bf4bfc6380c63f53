// The reverb plug-in: a DirectX 8 reverb on a stream, kept in step with four children.
#pragma once

#include "frame/plugin.h"

class ORU_EXPORT Oru_ReverbStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_ReverbStream)
  // Refreshes the four settings; when one changed, replaces the stream's reverb.
  virtual void SetStreamReverv(BassStream* stream);

 private:
  void RefreshParms();
  void setGain(float v);
  void setMix(float v);
  void setTime(float v);
  void setHFRatio(float v);

  // In the order of BASS_DX8_REVERB.
  float gain;
  float mix;
  float time;
  float hfRatio;
  bool changed;
};
