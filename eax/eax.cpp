// The EAX plug-in: its child, the application of a preset, the environment block.
#include "eax.h"

#include "tables.h"
#include "vorlix/debug.h"
#include "vorlix/little_endian.h"

namespace {

constexpr const char* kTexts[] = {"EAX Effect"};
constexpr char kBlockTag[] = "EAXE";
constexpr const char* kFailure = "No se pudo asignar los parametros EAX";

// Sets the stream's EAX mix and the preset of `environment`; false when the library
// refuses either, or when the number has no preset (then no parameters call is made).
bool Apply(const BassStream& stream, std::int32_t environment) {
  if (!BASS_ChannelSetEAXMix(stream.handle, 1.0f)) return false;
  const eax::Preset* preset = eax::FindPreset(environment);
  if (!preset) return false;
  return BASS_SetEAXParameters(environment, preset->volume, preset->decay, preset->damping) != 0;
}

// The library's text for its current error code on the first functor, then ours on the second.
void ReportFailure(const Krn_Channel& channel) {
  const char* text = eax::ErrorText(BASS_ErrorGetCode());
  EngineContext* engine = channel.Engine();
  if (!engine) return;
  engine->first(text);
  engine->second(kFailure);
}

}  // namespace

ORU_MODULE(Oru_EAXStream, "EAXStream", "2A9F64D0-7C13-48E5-9F2B-D81C57A0E364")
ORU_PLUGIN_COMMON(Oru_EAXStream)

// The flag starts up, so the first stream call applies even without a child.
Oru_EAXStream::Oru_EAXStream() : environment(-1), changed(true) {
  frame::DeclareChildren(*this, {"EAXStream", "EAXSTREAM_CHANNEL_NAME", 1, kTexts});
}

void Oru_EAXStream::setEffect(float v) {
  environment = frame::TruncateLow32Signed(v);
  changed = true;
}

void Oru_EAXStream::RefreshParms() {
  float v;
  if (frame::ChildValue(*this, 0, &v)) setEffect(v);
}

void Oru_EAXStream::SetEaxEffect(BassStream* stream) {
  float v;
  if (frame::ChildValue(*this, 0, &v)) setEffect(v);
  if (!hasChanged()) return;
  if (!Apply(*stream, environment)) ReportFailure(*this);
}

// The base's data, then the environment number as a 4-byte little-endian block.
bool Oru_EAXStream::SaveChannel(KrnFileSaver& saver) {
  if (!Krn_Channel::SaveChannel(saver)) return false;
  unsigned char value[4];
  vorlix::StoreLe32(value, static_cast<std::uint32_t>(environment));
  saver.SaveTag(kBlockTag);
  saver.SaveBlockSize(sizeof(value));
  saver.SaveDataToFile(value, sizeof(value));
  return true;
}

// A block of any size but 4 is skipped and the number kept; the flag is raised
// whether or not the block was there.
bool Oru_EAXStream::LoadChannel(KrnFileLoader& loader, Krn_ChannelGroup* group) {
  if (!Krn_Channel::LoadChannel(loader, group)) return false;
  unsigned char value[4];
  if (frame::ReadBlock(loader, kBlockTag, value, sizeof(value))) {
    environment = static_cast<std::int32_t>(vorlix::LoadLe32(value));
  }
  changed = true;
  return true;
}
