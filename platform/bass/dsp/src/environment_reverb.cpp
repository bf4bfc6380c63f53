// The EAX environmental reverb.
#include "bassdsp/environment_reverb.h"

#include <algorithm>
#include <array>

#include "bassdsp/util.h"

namespace bassdsp {
namespace {
// Damping 0 would ask for an instant high-frequency decay; this floor keeps a trace of air.
constexpr float kMinDampingRatio = 0.05f;
}  // namespace

// Sizes the bus to max_block_frames, and Feed drops frames past it. The network is initialised
// before SetParameters because SetDecay uses the line lengths that Init sets. Starts with decay 1
// s and damping 1, so both bands decay alike. The current volume is kept.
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
  // Clears the accumulated bus so that a later Render does not replay input fed before the reset.
  for (float& s : bus_) s = 0.0f;
}

void EnvironmentReverb::SetParameters(float volume, float decay_seconds, float damping) {
  volume_ = Clamp(volume, 0.0f, 1.0f);
  const float decay = Clamp(decay_seconds, 0.1f, 20.0f);
  // The high band's decay is the decay times the damping ratio. For example, decay 2 s and damping
  // 0.5 give 1 s; damping 0 with decay 2 s is raised to 0.05 and gives 0.1 s.
  network_.SetDecay(decay, decay * Clamp(damping, kMinDampingRatio, 2.0f));
}

void EnvironmentReverb::Process(const float* input, float mix, float* output, size_t frames) {
  if (channels_ == 0) return;
  // Dividing by the channel count averages a stereo pair. With mix 1 and stereo input, each
  // channel is scaled by 0.5 before the sum.
  const float gain = Clamp(mix, 0.0f, 1.0f) / static_cast<float>(channels_);
  const size_t channels = static_cast<size_t>(channels_);
  std::array<float, ReverbNetwork::kChunk> in;
  for (size_t done = 0; done < frames; done += in.size()) {
    const size_t n = std::min(in.size(), frames - done);
    for (size_t t = 0; t < n; ++t) {
      const float* frame = input + (done + t) * channels;
      // Only the first two channels are read, downmixed to one mono network input.
      in[t] = gain * (channels == 2 ? frame[0] + frame[1] : frame[0]);
    }
    Run(in.data(), output + done * channels, n);
  }
}

// Adds into the bus rather than replacing it, so several streams can be fed before one Render.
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
  const size_t channels = static_cast<size_t>(channels_);
  std::array<float, ReverbNetwork::kChunk> in;
  for (size_t done = 0; done < frames; done += in.size()) {
    const size_t n = std::min(in.size(), frames - done);
    for (size_t t = 0; t < n; ++t) {
      const size_t k = done + t;
      // Frames past the bus length enter as silence. Each consumed bus frame is zeroed so the next
      // round of Feed calls starts from empty.
      in[t] = k < bus_.size() ? bus_[k] : 0.0f;
      if (k < bus_.size()) bus_[k] = 0.0f;
    }
    Run(in.data(), output + done * channels, n);
  }
}

void EnvironmentReverb::Run(float* in, float* output, size_t n) {
  std::array<float, ReverbNetwork::kChunk> right;
  // After this call `in` holds the wet left signal. The result is added to `output`, so the dry
  // audio already there is kept.
  network_.Process(in, in, in, right.data(), n);  // the left output replaces the input
  for (size_t t = 0; t < n; ++t) {
    output[t * static_cast<size_t>(channels_)] += volume_ * in[t];
    // A mono output gets only the network's left output.
    if (channels_ == 2) output[t * 2 + 1] += volume_ * right[t];
  }
}

}  // namespace bassdsp
