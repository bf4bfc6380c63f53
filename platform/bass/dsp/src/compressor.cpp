// Compressor processing.
#include "bassdsp/compressor.h"

#include <cmath>
#include <cstring>

#include "bassdsp/util.h"

namespace bassdsp {

Compressor::Compressor() : params_(Defaults()) {}

BASS_DX8_COMPRESSOR Compressor::Defaults() { return {0.0f, 10.0f, 200.0f, -20.0f, 3.0f, 4.0f}; }

void Compressor::Init(float sample_rate, int channels) {
  sample_rate_ = ClampSampleRate(sample_rate);
  channels_ = ClampChannels(channels);
  for (auto& line : lines_) line.Init(static_cast<size_t>(0.004f * sample_rate_) + 1);
  follower_.Init(sample_rate_);
  Update();
  Reset();
}

void Compressor::Reset() {
  for (auto& line : lines_) line.Reset();
  follower_.Reset();
}

void Compressor::SetParameters(const void* record) {
  if (record == nullptr) return;
  std::memcpy(&params_, record, sizeof(params_));
  if (channels_ != 0) Update();
}

void Compressor::Update() {
  makeup_ = DbToGain(Clamp(params_.fGain, -60.0f, 60.0f));
  follower_.SetTimes(Clamp(params_.fAttack, 0.01f, 500.0f), Clamp(params_.fRelease, 50.0f, 3000.0f));
  threshold_ = DbToGain(Clamp(params_.fThreshold, -60.0f, 0.0f));
  slope_ = 1.0f / Clamp(params_.fRatio, 1.0f, 100.0f) - 1.0f;
  pre_delay_ = static_cast<size_t>(
      std::lround(Clamp(params_.fPredelay, 0.0f, 4.0f) * 0.001f * sample_rate_));
}

void Compressor::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  for (size_t n = 0; n < frames; ++n) {
    float level = std::fabs(x[0]);
    if (channels_ == 2) level = std::fmax(level, std::fabs(x[1]));
    const float envelope = follower_.Process(level);
    float gain = makeup_;
    // Hard knee: (envelope / threshold)^(1/ratio - 1) is the dB rule in linear terms.
    if (envelope > threshold_) gain *= std::exp2(slope_ * std::log2(envelope / threshold_));
    for (int c = 0; c < channels_; ++c) {
      const float in = x[c];
      const float delayed = pre_delay_ > 0 ? lines_[c].Read(pre_delay_) : in;
      lines_[c].Write(in);
      x[c] = delayed * gain;
    }
    x += channels_;
  }
}

}  // namespace bassdsp
