// Echo processing.
#include "bassdsp/echo.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {
namespace {
// Full feedback is held just under unity so a loop left running always dies out.
constexpr float kMaxFeedback = 0.995f;
}  // namespace

Echo::Echo() : EffectProcessor(kEcho) {}

void Echo::Allocate() {
  const float longest_ms = effect_->ranges[2].hi;  // both delays share the range
  for (auto& line : lines_) line.Init(static_cast<size_t>(longest_ms * 0.001f * sample_rate_) + 1);
}

void Echo::Reset() {
  for (auto& line : lines_) line.Reset();
}

void Echo::Update() {
  wet_ = params_.fWetDryMix * 0.01f;
  dry_ = 1.0f - wet_;
  feedback_ = std::fmin(params_.fFeedback * 0.01f, kMaxFeedback);
  const float ms[2] = {params_.fLeftDelay, params_.fRightDelay};
  for (int c = 0; c < 2; ++c) {
    const float samples = ms[c] * 0.001f * sample_rate_;
    delays_[c] = static_cast<size_t>(std::lround(samples));
    if (delays_[c] < 1) delays_[c] = 1;
  }
  cross_ = params_.lPanDelay != 0 && channels_ == 2;
}

void Echo::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  if (channels_ == 1) {
    for (size_t n = 0; n < frames; ++n) {
      const float echo = lines_[0].Read(delays_[0]);
      lines_[0].Write(FlushTiny(x[n] + feedback_ * echo));
      x[n] = dry_ * x[n] + wet_ * echo;
    }
    return;
  }
  for (size_t n = 0; n < frames; ++n, x += 2) {
    const float left = lines_[0].Read(delays_[0]);
    const float right = lines_[1].Read(delays_[1]);
    const float back_left = cross_ ? right : left;
    const float back_right = cross_ ? left : right;
    lines_[0].Write(FlushTiny(x[0] + feedback_ * back_left));
    lines_[1].Write(FlushTiny(x[1] + feedback_ * back_right));
    x[0] = dry_ * x[0] + wet_ * left;
    x[1] = dry_ * x[1] + wet_ * right;
  }
}

}  // namespace bassdsp
