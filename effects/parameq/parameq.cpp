// The equaliser's parameters, their bounds and its effect record.
#include "parameq.h"

namespace {

constexpr frame::FloatParam kCenter{"Center Freq. (80-16000)", 80.0f, 16000.0f};
constexpr frame::FloatParam kBandwidth{"BandWidth (1-36)", 1.0f, 36.0f};
constexpr frame::FloatParam kGain{"Gain (-15/15)", -15.0f, 15.0f};

constexpr const char* kTexts[] = {kCenter.text, kBandwidth.text, kGain.text};

}  // namespace

ORU_MODULE(Oru_channelParamEQ, "ParamEQStream", "6C07F3B9-2D84-4A1E-BC65-0E9F71A348D2")
ORU_PLUGIN_COMMON(Oru_channelParamEQ)
ORU_MARKER_BLOCK(Oru_channelParamEQ)

// Every setting starts at -1.0, outside the band's ranges: a field whose child is
// missing hands -1.0 to the library, which refuses the record and keeps its own
// defaults. The flag starts up, so the first stream call installs.
Oru_channelParamEQ::Oru_channelParamEQ() : center(-1.0f), bandwidth(-1.0f), gain(-1.0f), changed(true) {
  frame::DeclareChildren(*this, {"ParamEQStream", "ParamEQStream", 0, kTexts});
}

void Oru_channelParamEQ::setCenter(float v) { frame::ClampStore(center, v, kCenter, changed); }
void Oru_channelParamEQ::setBandWidth(float v) { frame::ClampStore(bandwidth, v, kBandwidth, changed); }
void Oru_channelParamEQ::setGain(float v) { frame::ClampStore(gain, v, kGain, changed); }

void Oru_channelParamEQ::RefreshParms() {
  using P = Oru_channelParamEQ;
  frame::RefreshChildren(*this, {frame::Float(&P::setCenter), frame::Float(&P::setBandWidth),
                                 frame::Float(&P::setGain)});
}

void Oru_channelParamEQ::SetStreamParamEQ(BassStream* stream) {
  RefreshParms();
  if (!hasChanged()) return;
  frame::InstallEffect(stream, frame::kParamEq, BASS_DX8_PARAMEQ{center, bandwidth, gain});
}
