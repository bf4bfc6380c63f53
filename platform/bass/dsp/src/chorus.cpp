// Chorus and flanger processing.
#include "bassdsp/chorus.h"

#include "bassdsp/util.h"

namespace bassdsp {

Chorus::Chorus(Kind kind) : EffectProcessor(kind == Kind::kChorus ? kChorus : kFlanger) {}

void Chorus::Allocate() {
  // Full depth reaches 1.5 times the longest delay; one sample spare for the interpolation.
  const float longest_ms = effect_->ranges[5].hi;
  const size_t longest = static_cast<size_t>(1.5f * longest_ms * 0.001f * sample_rate_) + 2;
  for (auto& line : lines_) line.Init(longest);
  lfo_.Init(sample_rate_);
}

void Chorus::Reset() {
  for (auto& line : lines_) line.Reset();
  lfo_.Reset();
}

void Chorus::Update() {
  const float mix = params_.fWetDryMix * 0.01f;
  wet_ = mix;
  dry_ = 1.0f - mix;
  const size_t steps = GlideSteps();
  feedback_.To(params_.fFeedback * 0.01f, steps);
  lfo_.SetFrequency(params_.fFrequency);
  Tap tap;
  tap.waveform = params_.lWaveform == 0 ? Waveform::kTriangle : Waveform::kSine;
  tap.centre = params_.fDelay * sample_rate_ / 1000.0f;
  tap.sweep = tap.centre * params_.fDepth * 0.005f;
  // One offset per BASS_DX8_PHASE_* value, which the record's range keeps to 0..4.
  static constexpr float kOffsets[] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
  tap.right_offset = kOffsets[params_.lPhase];
  if (steps == 0) {
    old_tap_ = tap;
    new_tap_.Jump(1.0f);
  } else if (tap.centre != tap_.centre || tap.sweep != tap_.sweep || tap.right_offset != tap_.right_offset ||
             tap.waveform != tap_.waveform) {
    // A change during a fade starts from whichever tap is heard the more.
    if (new_tap_.value() >= 0.5f) old_tap_ = tap_;
    new_tap_.Jump(0.0f);
    new_tap_.To(1.0f, steps);
  }
  tap_ = tap;
}

// The LFO is read every kControlFrames and the delay moves linearly in between: a sweep
// of at most 10 Hz sampled over 1 kHz is indistinguishable from a per-sample one, and the
// oscillator drops out of the inner loop.
constexpr size_t kControlFrames = 32;

void Chorus::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  running_ = true;
  if (new_tap_.moving() || feedback_.moving()) {
    ProcessGliding(x, frames);
    return;
  }
  const auto stride = static_cast<size_t>(channels_);
  const float dry = dry_, wet = wet_, feedback = feedback_.value();
  while (frames > 0) {
    const size_t count = frames < kControlFrames ? frames : kControlFrames;
    float start[2], end[2];
    for (size_t c = 0; c < stride; ++c) start[c] = tap_.Delay(lfo_, c);
    lfo_.Advance(count);
    for (size_t c = 0; c < stride; ++c) end[c] = tap_.Delay(lfo_, c);
    float step[2];
    for (size_t c = 0; c < stride; ++c) step[c] = (end[c] - start[c]) / static_cast<float>(count);
    if (stride == 2) {
      // Both channels in one loop: two independent chains for the processor to overlap.
      DelayLine &left = lines_[0], &right = lines_[1];
      for (size_t n = 0; n < count; ++n) {
        const auto at = static_cast<float>(n);
        float* s = x + 2 * n;
        const float in_left = s[0], in_right = s[1];
        const float delayed_left = left.ReadLinear(start[0] + step[0] * at);
        const float delayed_right = right.ReadLinear(start[1] + step[1] * at);
        left.Write(FlushTiny(in_left + feedback * delayed_left));
        right.Write(FlushTiny(in_right + feedback * delayed_right));
        s[0] = dry * in_left + wet * delayed_left;
        s[1] = dry * in_right + wet * delayed_right;
      }
    } else {
      DelayLine& line = lines_[0];
      for (size_t n = 0; n < count; ++n) {
        const float in = x[n];
        const float delayed = line.ReadLinear(start[0] + step[0] * static_cast<float>(n));
        line.Write(FlushTiny(in + feedback * delayed));
        x[n] = dry * in + wet * delayed;
      }
    }
    x += count * stride;
    frames -= count;
  }
}

// As Process, reading at both taps and moving the blend and the feedback every sample.
void Chorus::ProcessGliding(float* x, size_t frames) {
  const auto stride = static_cast<size_t>(channels_);
  const float dry = dry_, wet = wet_;
  while (frames > 0) {
    const size_t count = frames < kControlFrames ? frames : kControlFrames;
    float start[2], end[2], old_start[2], old_end[2];
    for (size_t c = 0; c < stride; ++c) start[c] = tap_.Delay(lfo_, c), old_start[c] = old_tap_.Delay(lfo_, c);
    lfo_.Advance(count);
    for (size_t c = 0; c < stride; ++c) end[c] = tap_.Delay(lfo_, c), old_end[c] = old_tap_.Delay(lfo_, c);
    const Glide blend_at_start = new_tap_, feedback_at_start = feedback_;
    for (size_t c = 0; c < stride; ++c) {
      DelayLine& line = lines_[c];
      Glide blend = blend_at_start, feedback = feedback_at_start;
      const float step = (end[c] - start[c]) / static_cast<float>(count);
      const float old_step = (old_end[c] - old_start[c]) / static_cast<float>(count);
      float* s = x + c;
      for (size_t n = 0; n < count; ++n, s += stride) {
        const float in = *s;
        const auto at = static_cast<float>(n);
        const float old = line.ReadLinear(old_start[c] + old_step * at);
        const float delayed = old + blend.Advance() * (line.ReadLinear(start[c] + step * at) - old);
        line.Write(FlushTiny(in + feedback.Advance() * delayed));
        *s = dry * in + wet * delayed;
      }
    }
    new_tap_.Advance(count);
    feedback_.Advance(count);
    x += count * stride;
    frames -= count;
  }
}

}  // namespace bassdsp
