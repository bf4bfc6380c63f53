// The EAX plug-in: picks one of the audio library's EAX environment presets from its
// one child, sets the EAX mix of the stream it is handed to 1.0, and reports a
// refusal in words through the host's two debug functors.
#pragma once

#include <cstdint>

#include "frame/plugin.h"

class ORU_EXPORT Oru_EAXStream : public Krn_Channel {
 public:
  ORU_PLUGIN_MEMBERS(Oru_EAXStream)
  // Reads the child; when the environment was stored since the last call, sets the
  // stream's EAX mix and the environment's preset, and reports a failure.
  virtual void SetEaxEffect(BassStream* stream);

  // Stores the child's value (truncated toward zero) and raises the flag, every time.
  void RefreshParms();
  // Stores `v` truncated toward zero, without clamping, and raises the flag.
  void setEffect(float v);

 private:
  std::int32_t environment;  // -1 to 25 select a preset; anything else is kept but refused
  bool changed;
};
