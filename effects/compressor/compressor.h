// The compressor plug-in: a DirectX 8 compressor on a stream, kept in step with six children.
#pragma once

#include "frame/plugin.h"

class ORU_EXPORT Oru_CompressorStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_CompressorStream)
  // Refreshes the six settings; when one changed, replaces the stream's compressor.
  virtual void SetStreamCompressor(BassStream* stream);

 private:
  void RefreshParms();
  void setGain(float v);
  void setAttack(float v);
  void setRelease(float v);
  void setThresold(float v);
  void setRatio(float v);
  void setPredelay(float v);

  // In the order of BASS_DX8_COMPRESSOR.
  float gain;
  float attack;
  float release;
  float threshold;
  float ratio;
  float predelay;
  bool changed;
};
