// The echo plug-in: a DirectX 8 echo on a stream, kept in step with five children.
#pragma once

#include "frame/plugin.h"

class ORU_EXPORT Oru_EchoStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_EchoStream)
  // Refreshes the five settings; when one changed, replaces the stream's echo.
  virtual void SetStreamEcho(BassStream* stream);

 private:
  void RefreshParms();
  void SetMix(float v);
  void SetFeedback(float v);
  void SetLeftDelay(float v);
  void SetRigthDelay(float v);
  void SetPanDelay(float v);

  // In the order and types of BASS_DX8_ECHO.
  float mix;
  float feedback;
  float leftDelay;
  float rightDelay;
  BOOL panDelay;  // 0 or 1
  bool changed;
};
