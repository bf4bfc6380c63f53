// The chorus's parameters, their bounds and its effect record.
#include "chorus.h"

#include "frame/modulation.h"

namespace {

// Each bound's text is also the child's label through kTexts, so rewording a text here changes
// what the host shows for that child.
constexpr frame::FloatParam kMix{"Mix (0/100)", 0.0f, 100.0f};
constexpr frame::FloatParam kDepth{"Depth(0/100)", 0.0f, 100.0f};
constexpr frame::FloatParam kFeedback{"Feedback (-99/99", -99.0f, 99.0f};
constexpr frame::FloatParam kFrequency{"Frequency (0/10)", 0.0f, 10.0f};
// Delay is bounded to 0 to 20 ms, which holds the constructor's default of 16.
constexpr frame::FloatParam kDelay{"Delay (0/20) ms", 0.0f, 20.0f};

// The phase child is labelled "Delay (0/4)": the text is what existing projects show.
constexpr const char* kTexts[] = {kMix.text,   kDepth.text, kFeedback.text, kFrequency.text,
                                  "Waveform (0=Triangle/1=Sinus)", kDelay.text, "Delay (0/4)"};

}  // namespace

ORU_MODULE(Oru_ChorusStream, "ChorusStream", "E4812C6F-05BA-4D97-8C3E-1B6A9F7205D8")
ORU_PLUGIN_COMMON(Oru_ChorusStream)
ORU_MARKER_BLOCK(Oru_ChorusStream)

// Starts at the effect's defaults with the flag up, so the first stream call installs.
Oru_ChorusStream::Oru_ChorusStream()
    : mix(50.0f),
      depth(10.0f),
      feedback(25.0f),
      frequency(1.1f),
      waveform(1),
      delay(16.0f),
      phase(BASS_DX8_PHASE_90),
      changed(true) {
  frame::DeclareChildren(*this, {"ChorusStream", "ChorusStream", 0, kTexts});
}

void Oru_ChorusStream::setMix(float v) { frame::CompareClampStore(mix, v, kMix, changed); }
void Oru_ChorusStream::setDepth(float v) { frame::CompareClampStore(depth, v, kDepth, changed); }
void Oru_ChorusStream::setFeedback(float v) { frame::CompareClampStore(feedback, v, kFeedback, changed); }
void Oru_ChorusStream::setFrequency(float v) { frame::CompareClampStore(frequency, v, kFrequency, changed); }
// Waveform and phase are whole numbers that go through their own select helpers, not a FloatParam,
// so they have no bounds entry above.
void Oru_ChorusStream::setWaveform(unsigned long w) { frame::CompareSelectWaveform(waveform, w, changed); }
void Oru_ChorusStream::setDelay(float v) { frame::CompareClampStore(delay, v, kDelay, changed); }
void Oru_ChorusStream::setPhase(unsigned long p) { frame::CompareSelectPhase(phase, p, changed); }

void Oru_ChorusStream::RefreshParms() {
  using P = Oru_ChorusStream;
  // Each entry sits at the same position as its child's text in kTexts, mix first and phase
  // seventh, so keep the two lists in step. Integer wraps the two setters that take unsigned long.
  frame::RefreshChildren(*this, {frame::Float(&P::setMix), frame::Float(&P::setDepth),
                                 frame::Float(&P::setFeedback), frame::Float(&P::setFrequency),
                                 frame::Integer(&P::setWaveform), frame::Float(&P::setDelay),
                                 frame::Integer(&P::setPhase)});
}

void Oru_ChorusStream::SetStreamChorus(BassStream* stream) {
  // Refreshing comes first so a child moved since the last call can raise changed before
  // hasChanged is asked. With nothing changed, the stream's current chorus is left as it is.
  RefreshParms();
  if (!hasChanged()) return;
  // The record is filled by position. Mix, depth, feedback, frequency and delay are all float, so
  // swapping two of them would still compile and would send, for example, a delay of 16 as the
  // frequency.
  frame::InstallEffect(stream, frame::kChorus,
                       BASS_DX8_CHORUS{mix, depth, feedback, frequency, waveform, delay, phase});
}
