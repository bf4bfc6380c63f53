// The compressor's parameters, their bounds and its effect record.
#include "compressor.h"

namespace {

// Each bound's text is reused as the child's label through kTexts, so editing it here also changes
// what the host shows.
constexpr frame::FloatParam kGain{"Gain (-60/60)dB", -60.0f, 60.0f};
// Compared and stored as the single-precision float nearest 0.001.
constexpr frame::FloatParam kAttack{"Attack (0.001/500) ms", 0.001f, 500.0f};
constexpr frame::FloatParam kRelease{"Release (50/3000)dB", 50.0f, 3000.0f};
constexpr frame::FloatParam kThreshold{"Thresold (-60/0)", -60.0f, 0.0f};
constexpr frame::FloatParam kRatio{"Ratio(1/100)", 1.0f, 100.0f};
// The upper bound of 4 is the constructor's default, so the first install sends the top of the
// range.
constexpr frame::FloatParam kPredelay{"PreDelay(0/4)ms", 0.0f, 4.0f};

// There is one text per child, in the order RefreshParms lists the setters.
constexpr const char* kTexts[] = {kGain.text,      kAttack.text, kRelease.text,
                                  kThreshold.text, kRatio.text,  kPredelay.text};

}  // namespace

ORU_MODULE(Oru_CompressorStream, "CompressorStream", "C7143B58-9E2D-4A06-8B71-2F5D06E4D3C1")
ORU_PLUGIN_COMMON(Oru_CompressorStream)
ORU_MARKER_BLOCK(Oru_CompressorStream)

// Starts at the effect's defaults with the flag up, so the first stream call installs.
Oru_CompressorStream::Oru_CompressorStream()
    : gain(0.0f), attack(10.0f), release(200.0f), threshold(-20.0f), ratio(3.0f), predelay(4.0f), changed(true) {
  frame::DeclareChildren(*this, {"CompressorStream", "CompressorStream", 0, kTexts});
}

void Oru_CompressorStream::setGain(float v) { frame::CompareClampStore(gain, v, kGain, changed); }
void Oru_CompressorStream::setAttack(float v) { frame::CompareClampStore(attack, v, kAttack, changed); }
void Oru_CompressorStream::setRelease(float v) { frame::CompareClampStore(release, v, kRelease, changed); }
void Oru_CompressorStream::setThresold(float v) { frame::CompareClampStore(threshold, v, kThreshold, changed); }
void Oru_CompressorStream::setRatio(float v) { frame::CompareClampStore(ratio, v, kRatio, changed); }
void Oru_CompressorStream::setPredelay(float v) { frame::CompareClampStore(predelay, v, kPredelay, changed); }

void Oru_CompressorStream::RefreshParms() {
  using P = Oru_CompressorStream;
  // Positions match kTexts: the fourth child reaches setThresold and the sixth reaches
  // setPredelay. All six children are read as floats.
  frame::RefreshChildren(*this, {frame::Float(&P::setGain), frame::Float(&P::setAttack),
                                 frame::Float(&P::setRelease), frame::Float(&P::setThresold),
                                 frame::Float(&P::setRatio), frame::Float(&P::setPredelay)});
}

void Oru_CompressorStream::SetStreamCompressor(BassStream* stream) {
  // Refreshing before hasChanged means a child moved since the last call is acted on in this same
  // call. Otherwise the stream keeps the compressor it already has.
  RefreshParms();
  if (!hasChanged()) return;
  // Brace initialisation is positional and every member is float. A reordered list would compile
  // yet swap settings, for example putting release 200 into the attack slot.
  frame::InstallEffect(stream, frame::kCompressor,
                       BASS_DX8_COMPRESSOR{gain, attack, release, threshold, ratio, predelay});
}
