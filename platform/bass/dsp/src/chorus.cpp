// Chorus and flanger processing.
#include "bassdsp/chorus.h"

#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

Chorus::Chorus(Kind kind)
    : kind_(kind), max_delay_ms_(kind == Kind::kChorus ? 20.0f : 4.0f), params_(Defaults(kind)) {}

BASS_DX8_CHORUS Chorus::Defaults(Kind kind) {
  if (kind == Kind::kChorus) return {50.0f, 10.0f, 25.0f, 1.1f, 1, 16.0f, BASS_DX8_PHASE_90};
  return {50.0f, 100.0f, -50.0f, 0.25f, 1, 2.0f, BASS_DX8_PHASE_ZERO};
}

void Chorus::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  // Full depth reaches 1.5 times the longest delay; one sample spare for the interpolation.
  const size_t longest = static_cast<size_t>(1.5f * max_delay_ms_ * 0.001f * sample_rate_) + 2;
  for (auto& line : lines_) line.Init(longest);
  lfo_.Init(sample_rate_);
  Update();
  Reset();
}

void Chorus::Reset() {
  for (auto& line : lines_) line.Reset();
  lfo_.Reset();
}

void Chorus::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void Chorus::Update() {
  const float mix = Clamp(params_.fWetDryMix, 0.0f, 100.0f) * 0.01f;
  wet_ = mix;
  dry_ = 1.0f - mix;
  feedback_ = Clamp(params_.fFeedback, -99.0f, 99.0f) * 0.01f;
  lfo_.SetFrequency(Clamp(params_.fFrequency, 0.0f, 10.0f));
  lfo_.SetWaveform(params_.lWaveform == 0 ? Waveform::kTriangle : Waveform::kSine);
  centre_ = Clamp(params_.fDelay, 0.0f, max_delay_ms_) * sample_rate_ / 1000.0f;
  sweep_ = centre_ * Clamp(params_.fDepth, 0.0f, 100.0f) * 0.005f;
  static constexpr float kOffsets[] = {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f};
  right_offset_ = kOffsets[params_.lPhase <= 4 ? params_.lPhase : 4];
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
