// The reverb's parameters, their bounds and its effect record.
#include "reverb.h"

namespace {

constexpr frame::FloatParam kGain{"Gain (-96/0)Db", -96.0f, 0.0f};
constexpr frame::FloatParam kMix{"Mix (-96/0)Db", -96.0f, 0.0f};
// The text says 0.001 ms, the bound is 0.
constexpr frame::FloatParam kTime{"Time (0.001/3000)ms", 0.0f, 3000.0f};
constexpr frame::FloatParam kHFRatio{"HighFrequecyRT Ratio (0.001/0.999)", 0.001f, 0.999f};

constexpr const char* kTexts[] = {kGain.text, kMix.text, kTime.text, kHFRatio.text};

}  // namespace

ORU_MODULE(Oru_ReverbStream, "ReverbStream", "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3")
ORU_PLUGIN_COMMON(Oru_ReverbStream)
ORU_MARKER_BLOCK(Oru_ReverbStream)

// Starts at the effect's defaults with the flag up, so the first stream call installs.
Oru_ReverbStream::Oru_ReverbStream() : gain(0.0f), mix(0.0f), time(1000.0f), hfRatio(0.001f), changed(true) {
  frame::DeclareChildren(*this, {"ReverbStream", "ReverbStream", 0, kTexts});
}

void Oru_ReverbStream::setGain(float v) { frame::CompareClampStore(gain, v, kGain, changed); }
void Oru_ReverbStream::setMix(float v) { frame::CompareClampStore(mix, v, kMix, changed); }
void Oru_ReverbStream::setTime(float v) { frame::CompareClampStore(time, v, kTime, changed); }
void Oru_ReverbStream::setHFRatio(float v) { frame::CompareClampStore(hfRatio, v, kHFRatio, changed); }

void Oru_ReverbStream::RefreshParms() {
  using P = Oru_ReverbStream;
  frame::RefreshChildren(*this, {frame::Float(&P::setGain), frame::Float(&P::setMix),
                                 frame::Float(&P::setTime), frame::Float(&P::setHFRatio)});
}

void Oru_ReverbStream::SetStreamReverv(BassStream* stream) {
  RefreshParms();
  if (!hasChanged()) return;
  frame::InstallEffect(stream, frame::kReverb, BASS_DX8_REVERB{gain, mix, time, hfRatio});
}
