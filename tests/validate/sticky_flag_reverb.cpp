// The real reverb, but once its flag has been up, hasChanged reports a change at every
// later call: the flag never clears.
#include "effects/reverb/reverb.h"

class ORU_EXPORT Oru_StickyReverbStream : public Oru_ReverbStream {
 public:
  bool hasChanged() override {
    seen_ = Oru_ReverbStream::hasChanged() || seen_;
    return seen_;
  }

 private:
  bool seen_ = false;
};

ORU_MODULE(Oru_StickyReverbStream, "ReverbStream", BROKEN_GUID)
