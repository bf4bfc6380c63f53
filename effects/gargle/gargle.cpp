// The gargle's parameters, their rules and its effect record.
#include "gargle.h"

namespace {

constexpr const char* kTexts[] = {"Rate Hz (0/1000)", "Wave Shape (0/1)"};

}  // namespace

ORU_MODULE(Oru_GargleStream, "GargleStream", "71B5E0A3-D846-4C2F-B590-6E03A8D1C7F4")
ORU_PLUGIN_COMMON(Oru_GargleStream)
ORU_MARKER_BLOCK(Oru_GargleStream)

// Starts at the effect's defaults with the flag up, so the first stream call
// installs even while both children are missing.
Oru_GargleStream::Oru_GargleStream() : rate(20), waveShape(0), changed(true) {
  frame::DeclareChildren(*this, {"GargleStream", "GargleStream", 0, kTexts});
}

// Clamped as a float, then truncated toward zero; a value that is not a number
// fails both comparisons and truncates to 0.
void Oru_GargleStream::setRate(float v) {
  rate = v > 1000.0f ? 1000u : (v < 0.0f ? 0u : frame::TruncateLow32(v));
  changed = true;
}

// A value that is not a number is not below 1.0: it gives 1.
void Oru_GargleStream::setWaveShape(float v) {
  waveShape = v < 1.0f ? 0u : 1u;
  changed = true;
}

void Oru_GargleStream::RefreshParms() {
  using P = Oru_GargleStream;
  frame::RefreshChildren(*this, {frame::Float(&P::setRate), frame::Float(&P::setWaveShape)});
}

void Oru_GargleStream::SetStreamGargle(BassStream* stream) {
  RefreshParms();
  if (!hasChanged()) return;
  frame::InstallEffect(stream, frame::kGargle, BASS_DX8_GARGLE{rate, waveShape});
}
