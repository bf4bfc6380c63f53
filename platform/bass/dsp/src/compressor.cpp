// Compressor processing.
#include "bassdsp/compressor.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {

Compressor::Compressor() : EffectProcessor(kCompressor) {}

void Compressor::Allocate() {
  const float longest_ms = effect_->ranges[5].hi;  // the pre-delay's
  for (auto& line : lines_) line.Init(static_cast<size_t>(longest_ms * 0.001f * sample_rate_) + 1);
  follower_.Init(sample_rate_);
}

void Compressor::Reset() {
  for (auto& line : lines_) line.Reset();
  follower_.Reset();
}

void Compressor::Update() {
  makeup_ = DbToGain(params_.fGain);
  follower_.SetTimes(params_.fAttack, params_.fRelease);
  threshold_ = DbToGain(params_.fThreshold);
  slope_ = 1.0f / params_.fRatio - 1.0f;
  pre_delay_ = static_cast<size_t>(std::lround(params_.fPredelay * 0.001f * sample_rate_));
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
