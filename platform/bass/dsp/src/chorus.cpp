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
  feedback_ = params_.fFeedback * 0.01f;
  lfo_.SetFrequency(params_.fFrequency);
  lfo_.SetWaveform(params_.lWaveform == 0 ? Waveform::kTriangle : Waveform::kSine);
  centre_ = params_.fDelay * sample_rate_ / 1000.0f;
  sweep_ = centre_ * params_.fDepth * 0.005f;
  // One offset per BASS_DX8_PHASE_* value, which the record's range keeps to 0..4.
  static constexpr float kOffsets[] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
  right_offset_ = kOffsets[params_.lPhase];
}

void Chorus::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  // The LFO is read every kControlFrames and the delay glides linearly in between: a
  // sweep of at most 10 Hz sampled over 1 kHz is indistinguishable from a per-sample one,
  // and the oscillator drops out of the inner loop.
  constexpr size_t kControlFrames = 32;
  const auto stride = static_cast<size_t>(channels_);
  const float dry = dry_, wet = wet_, feedback = feedback_;
  while (frames > 0) {
    const size_t count = frames < kControlFrames ? frames : kControlFrames;
    float start[2], end[2];
    for (size_t c = 0; c < stride; ++c) start[c] = centre_ + sweep_ * lfo_.Value(c == 0 ? 0.0f : right_offset_);
    lfo_.Advance(count);
    for (size_t c = 0; c < stride; ++c) end[c] = centre_ + sweep_ * lfo_.Value(c == 0 ? 0.0f : right_offset_);
    for (size_t c = 0; c < stride; ++c) {
      DelayLine& line = lines_[c];
      const float step = (end[c] - start[c]) / static_cast<float>(count);
      float* s = x + c;
      for (size_t n = 0; n < count; ++n, s += stride) {
        const float in = *s;
        const float delayed = line.ReadLinear(start[c] + step * static_cast<float>(n));
        line.Write(FlushTiny(in + feedback * delayed));
        *s = dry * in + wet * delayed;
      }
    }
    x += count * stride;
    frames -= count;
  }
}

}  // namespace bassdsp
