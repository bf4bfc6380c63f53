// The EAX environmental reverb.
#include "bassdsp/environment_reverb.h"

#include "bassdsp/util.h"

namespace bassdsp {
namespace {
// Damping 0 would ask for an instant high-frequency decay; this floor keeps a trace of air.
constexpr float kMinDampingRatio = 0.05f;
}  // namespace

void EnvironmentReverb::Init(float sample_rate, int channels, size_t max_block_frames) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  network_.Init(sample_rate_);
  bus_.assign(max_block_frames, 0.0f);
  SetParameters(volume_, 1.0f, 1.0f);
  Reset();
}

void EnvironmentReverb::Reset() {
  network_.Reset();
  for (float& s : bus_) s = 0.0f;
}

void EnvironmentReverb::SetParameters(float volume, float decay_seconds, float damping) {
  volume_ = Clamp(volume, 0.0f, 1.0f);
  const float decay = Clamp(decay_seconds, 0.1f, 20.0f);
  network_.SetDecay(decay, decay * Clamp(damping, kMinDampingRatio, 2.0f));
}

void EnvironmentReverb::Process(const float* input, float mix, float* output, size_t frames) {
  if (channels_ == 0) return;
  const float gain = Clamp(mix, 0.0f, 1.0f) / static_cast<float>(channels_);
  float left = 0.0f, right = 0.0f;
  for (size_t n = 0; n < frames; ++n) {
    float in = input[0];
    if (channels_ == 2) in += input[1];
    network_.Process(gain * in, gain * in, &left, &right);
    if (channels_ == 2) {
      output[0] += volume_ * left;
      output[1] += volume_ * right;
    } else {
      output[0] += volume_ * left;
    }
    input += channels_;
    output += channels_;
  }
}

void EnvironmentReverb::Feed(const float* input, float mix, size_t frames) {
  if (channels_ == 0) return;
  if (frames > bus_.size()) frames = bus_.size();
  const float gain = Clamp(mix, 0.0f, 1.0f) / static_cast<float>(channels_);
  for (size_t n = 0; n < frames; ++n) {
    float in = input[0];
    if (channels_ == 2) in += input[1];
    bus_[n] += gain * in;
    input += channels_;
  }
}

void EnvironmentReverb::Render(float* output, size_t frames) {
  if (channels_ == 0) return;
  float left = 0.0f, right = 0.0f;
  for (size_t n = 0; n < frames; ++n) {
    const float in = n < bus_.size() ? bus_[n] : 0.0f;
    if (n < bus_.size()) bus_[n] = 0.0f;
    network_.Process(in, in, &left, &right);
    if (channels_ == 2) {
      output[0] += volume_ * left;
      output[1] += volume_ * right;
    } else {
      output[0] += volume_ * left;
    }
    output += channels_;
  }
}

}  // namespace bassdsp
