// The chorus plug-in: a DirectX 8 chorus on a stream, kept in step with seven children.
#pragma once

#include <cstdint>

#include "frame/plugin.h"

class ORU_EXPORT Oru_ChorusStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_ChorusStream)
  // Refreshes the seven settings; when one changed, replaces the stream's chorus.
  virtual void SetStreamChorus(BassStream* stream);

 private:
  void RefreshParms();
  void setMix(float v);
  void setDepth(float v);
  void setFeedback(float v);
  void setFrequency(float v);
  void setWaveform(unsigned long w);
  void setDelay(float v);
  void setPhase(unsigned long p);

  // In the order and types of BASS_DX8_CHORUS.
  float mix;
  float depth;
  float feedback;
  float frequency;
  std::uint32_t waveform;
  float delay;
  std::uint32_t phase;
  bool changed;
};
