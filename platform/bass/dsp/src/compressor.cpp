// Compressor processing.
#include "bassdsp/compressor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "bassdsp/fast_math.h"
#include "bassdsp/lanes.h"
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
  log2_threshold_ = std::log2(threshold_);
  slope_ = 1.0f / params_.fRatio - 1.0f;
  pre_delay_ = static_cast<size_t>(std::lround(params_.fPredelay * 0.001f * sample_rate_));
}

void Compressor::Gains(float* envelope, size_t n) const {
  for (size_t t = 0; t < n; t += 4) {
    const Lanes4 level = LoadAt<Lanes4>(envelope + t);
    const LaneMask4 above = level > threshold_;
    Lanes4 gain = Lanes4{} + makeup_;
    if (above[0] | above[1] | above[2] | above[3]) {
      // Hard knee: (envelope / threshold)^(1/ratio - 1) is the dB rule in linear terms.
      const Lanes4 exponent = slope_ * (Log2(level) - log2_threshold_);
      const Lanes4 curve = makeup_ * Exp2(exponent);
      gain = reinterpret_cast<Lanes4>((reinterpret_cast<LaneMask4>(curve) & above) |
                                      (reinterpret_cast<LaneMask4>(gain) & ~above));
      for (int k = 0; k < 4; ++k) {
        // A gain below 2^-126 (a level beyond 1e35 at the steepest ratio) is out of Exp2's range.
        if (above[k] && !(exponent[k] >= -126.0f)) {
          gain[k] = makeup_ * std::exp2(slope_ * (std::log2(level[k]) - log2_threshold_));
        }
      }
    }
    StoreAt(envelope + t, gain);
  }
}

void Compressor::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  const size_t channels = static_cast<size_t>(channels_);
  std::array<float, kChunk> gain;
  for (size_t done = 0; done < frames; done += kChunk) {
    const size_t n = std::min(kChunk, frames - done);
    float* block = x + done * channels;
    for (size_t t = 0; t < n; ++t) {
      float level = std::fabs(block[t * channels]);
      if (channels == 2) {
        // fmax without its library call: a NaN on one side yields the other.
        const float right = std::fabs(block[t * channels + 1]);
        if (right > level || std::isnan(level)) level = right;
      }
      gain[t] = level;
    }
    follower_.Process(gain.data(), gain.data(), n);
    const size_t lanes = (n + 3) / 4 * 4;
    std::fill(gain.begin() + static_cast<std::ptrdiff_t>(n), gain.begin() + static_cast<std::ptrdiff_t>(lanes), 0.0f);
    Gains(gain.data(), lanes);
    for (size_t c = 0; c < channels; ++c) {
      // The line is written even without a pre-delay, so that one set later finds recent audio.
      float* s = block + c;
      DelayLine& line = lines_[c];
      for (size_t t = 0; t < n; ++t) {
        const float in = s[t * channels];
        s[t * channels] = (pre_delay_ > 0 ? line.Read(pre_delay_) : in) * gain[t];
        line.Write(in);
      }
    }
  }
}

}  // namespace bassdsp
