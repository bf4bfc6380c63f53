// Effect installation into a stream's slot.
#include "install.h"

namespace frame {

void InstallEffect(BassStream& stream, const EffectKind& kind, const void* record) {
  HFX& slot = stream.fx[kind.slot];
  if (slot != 0) {
    BASS_ChannelRemoveFX(stream.handle, slot);
    slot = 0;
  }
  slot = BASS_ChannelSetFX(stream.handle, kind.type, 0);
  if (slot == 0) return;
  BASS_FXSetParameters(slot, record);
}

}  // namespace frame
