// The flanger's parameters, their bounds and its effect record: the chorus's rules
// with the flanger's texts and a shorter delay.
#include "flanger.h"

#include "frame/modulation.h"

namespace {

// Each bound's text doubles as the child's label through kTexts, so rewording one here changes
// what the host shows.
constexpr frame::FloatParam kMix{"Mix (0/100)%", 0.0f, 100.0f};
constexpr frame::FloatParam kDepth{"Depth (0/100)%", 0.0f, 100.0f};
constexpr frame::FloatParam kFeedback{"Feedback (-99/99)", -99.0f, 99.0f};
constexpr frame::FloatParam kFrequency{"Frequency LFO (0/10)", 0.0f, 10.0f};
// Delay is bounded to 0 to 4 ms, against the chorus's 0 to 20, and the default of 2 sits inside
// that range.
constexpr frame::FloatParam kDelay{"Delay (0/4) ms", 0.0f, 4.0f};

// The fifth and seventh labels belong to the two whole-number children, waveform and phase. Unlike
// the chorus, the seventh label names the phase directly.
constexpr const char* kTexts[] = {kMix.text,        kDepth.text, kFeedback.text, kFrequency.text,
                                  "Waveform (0/1)", kDelay.text, "Phase (0/4)"};

}  // namespace

ORU_MODULE(Oru_FlangerStream, "FlangerStream", "0F3C9D82-61E7-4E38-A4C0-93D25E7B18A6")
ORU_PLUGIN_COMMON(Oru_FlangerStream)
ORU_MARKER_BLOCK(Oru_FlangerStream)

// Starts at the effect's defaults with the flag up, so the first stream call installs.
Oru_FlangerStream::Oru_FlangerStream()
    : mix(50.0f),
      depth(100.0f),
      feedback(-50.0f),
      frequency(0.25f),
      waveform(1),
      delay(2.0f),
      phase(BASS_DX8_PHASE_ZERO),
      changed(true) {
  frame::DeclareChildren(*this, {"FlangerStream", "FlangerStream", 0, kTexts});
}

void Oru_FlangerStream::setMix(float v) { frame::CompareClampStore(mix, v, kMix, changed); }
void Oru_FlangerStream::setDepth(float v) { frame::CompareClampStore(depth, v, kDepth, changed); }
void Oru_FlangerStream::setFeedback(float v) { frame::CompareClampStore(feedback, v, kFeedback, changed); }
void Oru_FlangerStream::setFrequency(float v) { frame::CompareClampStore(frequency, v, kFrequency, changed); }
// Waveform and phase take unsigned long and go through their own select helpers, so they have no
// FloatParam bounds above.
void Oru_FlangerStream::setWaveform(unsigned long w) { frame::CompareSelectWaveform(waveform, w, changed); }
void Oru_FlangerStream::setDelay(float v) { frame::CompareClampStore(delay, v, kDelay, changed); }
void Oru_FlangerStream::setPhase(unsigned long p) { frame::CompareSelectPhase(phase, p, changed); }

void Oru_FlangerStream::RefreshParms() {
  using P = Oru_FlangerStream;
  // Entries sit at the same positions as the children's texts in kTexts, so keep the two lists in
  // step. Integer wraps the two setters that take whole numbers.
  frame::RefreshChildren(*this, {frame::Float(&P::setMix), frame::Float(&P::setDepth),
                                 frame::Float(&P::setFeedback), frame::Float(&P::setFrequency),
                                 frame::Integer(&P::setWaveform), frame::Float(&P::setDelay),
                                 frame::Integer(&P::setPhase)});
}

void Oru_FlangerStream::SetStreamFlanger(BassStream* stream) {
  // Refreshing before hasChanged lets a child moved since the last call be installed in this same
  // call. With nothing changed, the stream keeps its flanger.
  RefreshParms();
  if (!hasChanged()) return;
  // The record is filled by position. Mix, depth, feedback, frequency and delay are all float, so
  // swapping two would compile and send, for example, a delay of 2 as the frequency.
  frame::InstallEffect(stream, frame::kFlanger,
                       BASS_DX8_FLANGER{mix, depth, feedback, frequency, waveform, delay, phase});
}
