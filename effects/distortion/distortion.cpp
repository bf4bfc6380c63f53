// The distortion's parameters, their bounds and its effect record.
#include "distortion.h"

namespace {

// Gain's bounds run from -60 to 0, which holds the constructor's default of -18.
constexpr frame::FloatParam kGain{"Gain (-60/0)Db", -60.0f, 0.0f};
constexpr frame::FloatParam kEdge{"Edge (0/100)%", 0.0f, 100.0f};
// The three frequency settings share bounds of 100 to 8000 Hz. The cutoff's default of 8000 is the
// upper bound itself.
constexpr frame::FloatParam kCenterFrequency{"CenterFrequency(100/8000)hz", 100.0f, 8000.0f};
constexpr frame::FloatParam kBandwidth{"BandWith(100/8000)hz", 100.0f, 8000.0f};
constexpr frame::FloatParam kLowPassCutoff{"LowPass Cut(100/8000)hz", 100.0f, 8000.0f};

// There is one text per child, in the order RefreshParms lists the setters.
constexpr const char* kTexts[] = {kGain.text, kEdge.text, kCenterFrequency.text, kBandwidth.text,
                                  kLowPassCutoff.text};

}  // namespace

ORU_MODULE(Oru_DistorsionStream, "DistorsionStream", "A85D2E16-F07C-4913-8E4A-C3B1960D72E5")
ORU_PLUGIN_COMMON(Oru_DistorsionStream)
ORU_MARKER_BLOCK(Oru_DistorsionStream)

// Starts at the effect's defaults with the flag up, so the first stream call installs.
Oru_DistorsionStream::Oru_DistorsionStream()
    : gain(-18.0f), edge(15.0f), centerFrequency(2400.0f), bandwidth(2400.0f), lowPassCutoff(8000.0f), changed(true) {
  frame::DeclareChildren(*this, {"DistorsionStream", "DistorsionStream", 0, kTexts});
}

void Oru_DistorsionStream::setGain(float v) { frame::CompareClampStore(gain, v, kGain, changed); }
void Oru_DistorsionStream::setEdge(float v) { frame::CompareClampStore(edge, v, kEdge, changed); }
void Oru_DistorsionStream::setCenterFreq(float v) {
  frame::CompareClampStore(centerFrequency, v, kCenterFrequency, changed);
}
void Oru_DistorsionStream::setBandwith(float v) { frame::CompareClampStore(bandwidth, v, kBandwidth, changed); }
void Oru_DistorsionStream::setLowPassCut(float v) {
  frame::CompareClampStore(lowPassCutoff, v, kLowPassCutoff, changed);
}

void Oru_DistorsionStream::RefreshParms() {
  using P = Oru_DistorsionStream;
  // Each entry matches its child's position in kTexts, with the centre frequency third and the
  // cutoff fifth. Reordering one list without the other would feed a child to the wrong setter.
  frame::RefreshChildren(*this, {frame::Float(&P::setGain), frame::Float(&P::setEdge),
                                 frame::Float(&P::setCenterFreq), frame::Float(&P::setBandwith),
                                 frame::Float(&P::setLowPassCut)});
}

void Oru_DistorsionStream::SetStreamDistorsion(BassStream* stream) {
  // Refreshing first lets any moved child raise changed before hasChanged is consulted. When
  // nothing moved, the stream's distortion is left untouched.
  RefreshParms();
  if (!hasChanged()) return;
  // The record is filled by position with five floats. Swapping centerFrequency and bandwidth
  // would compile and silently exchange them, since both default to 2400.
  frame::InstallEffect(stream, frame::kDistortion,
                       BASS_DX8_DISTORTION{gain, edge, centerFrequency, bandwidth, lowPassCutoff});
}
