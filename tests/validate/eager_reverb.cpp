// The real reverb, but its stream operation installs the effect again at every call,
// whether anything changed or not (with the parameters the effect already holds).
#include "effects/reverb/reverb.h"

class ORU_EXPORT Oru_EagerReverbStream : public Oru_ReverbStream {
 public:
  void SetStreamReverv(BassStream* stream) override {
    Oru_ReverbStream::SetStreamReverv(stream);
    BASS_DX8_REVERB record;
    if (BASS_FXGetParameters(stream->fx[frame::kReverb.slot], &record))
      frame::InstallEffect(stream, frame::kReverb, record);
  }
};

ORU_MODULE(Oru_EagerReverbStream, "ReverbStream", BROKEN_GUID)
