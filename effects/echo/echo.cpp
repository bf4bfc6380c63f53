// The echo's parameters, their bounds and its effect record.
#include "echo.h"

namespace {

constexpr frame::FloatParam kMix{"Mix (0/100)", 0.0f, 100.0f};
constexpr frame::FloatParam kFeedback{"Feedback (0/100)", 0.0f, 100.0f};
// The texts say 1 to 2000 ms; the setters keep 0 to 333.
constexpr frame::FloatParam kLeftDelay{"LeftDelay (1/2000)ms", 0.0f, 333.0f};
constexpr frame::FloatParam kRightDelay{"Rightdelay (1/2000)ms", 0.0f, 333.0f};

constexpr const char* kTexts[] = {kMix.text, kFeedback.text, kLeftDelay.text, kRightDelay.text,
                                  "Pan delay (0/1)"};

}  // namespace

ORU_MODULE(Oru_EchoStream, "EchoStream", "D92E4718-A35C-4E01-97EA-30C0B3D2E47A")
ORU_PLUGIN_COMMON(Oru_EchoStream)
ORU_MARKER_BLOCK(Oru_EchoStream)

// Starts at the effect's defaults, the delays moved into the setters' bounds, with
// the flag up, so the first stream call installs.
Oru_EchoStream::Oru_EchoStream()
    : mix(50.0f), feedback(50.0f), leftDelay(333.0f), rightDelay(333.0f), panDelay(0), changed(true) {
  frame::DeclareChildren(*this, {"EchoStream", "EchoStream", 0, kTexts});
}

void Oru_EchoStream::SetMix(float v) { frame::CompareClampStore(mix, v, kMix, changed); }
void Oru_EchoStream::SetFeedback(float v) { frame::CompareClampStore(feedback, v, kFeedback, changed); }
void Oru_EchoStream::SetLeftDelay(float v) { frame::CompareClampStore(leftDelay, v, kLeftDelay, changed); }
void Oru_EchoStream::SetRigthDelay(float v) { frame::CompareClampStore(rightDelay, v, kRightDelay, changed); }

// On only for exactly 1.0. Compared after that conversion, so a child moving between
// two "off" values (0.0 to 0.5) is no change.
void Oru_EchoStream::SetPanDelay(float v) {
  const BOOL state = v == 1.0f ? 1 : 0;
  if (state == panDelay) return;
  panDelay = state;
  changed = true;
}

void Oru_EchoStream::RefreshParms() {
  using P = Oru_EchoStream;
  frame::RefreshChildren(*this, {frame::Float(&P::SetMix), frame::Float(&P::SetFeedback),
                                 frame::Float(&P::SetLeftDelay), frame::Float(&P::SetRigthDelay),
                                 frame::Float(&P::SetPanDelay)});
}

void Oru_EchoStream::SetStreamEcho(BassStream* stream) {
  RefreshParms();
  if (!hasChanged()) return;
  frame::InstallEffect(stream, frame::kEcho, BASS_DX8_ECHO{mix, feedback, leftDelay, rightDelay, panDelay});
}
