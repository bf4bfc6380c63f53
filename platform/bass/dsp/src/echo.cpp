// Echo processing.
#include "bassdsp/echo.h"

#include <algorithm>
#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {
namespace {
// Full feedback is held just under unity so a loop left running always dies out.
constexpr float kMaxFeedback = 0.995f;
}  // namespace

Echo::Echo() : EffectProcessor(kEcho) {}

void Echo::Allocate() {
  // Each line gets one sample more than the longest delay the range allows, so that delay can be
  // read while the current sample is written.
  const float longest_ms = effect_->ranges[2].hi;  // both delays share the range
  for (auto& line : lines_) line.Init(static_cast<size_t>(longest_ms * 0.001f * sample_rate_) + 1);
}

void Echo::Reset() {
  for (auto& line : lines_) line.Reset();
}

void Echo::Update() {
  const size_t steps = GlideSteps();
  wet_.To(params_.fWetDryMix * 0.01f, steps);
  feedback_.To(std::fmin(params_.fFeedback * 0.01f, kMaxFeedback), steps);
  // Ping-pong applies only in stereo; in mono the target is 0.
  cross_.To(params_.lPanDelay != 0 && channels_ == 2 ? 1.0f : 0.0f, steps);
  const float ms[2] = {params_.fLeftDelay, params_.fRightDelay};
  std::array<size_t, 2> delays;
  for (int c = 0; c < 2; ++c) {
    const float samples = ms[c] * 0.001f * sample_rate_;
    // Rounded to the nearest sample and at least 1, so a delay of 0 ms reads the previous frame:
    // 10.4 ms at 44100 Hz is 458.64, which gives 459.
    delays[c] = std::max<size_t>(static_cast<size_t>(std::lround(samples)), 1);
  }
  // Without a glide, the old and new delays match and the blend already sits at 1, so the next
  // Process call takes the fast path.
  if (steps == 0) {
    old_delays_ = delays;
    new_delay_.Jump(1.0f);
  } else if (delays != delays_) {
    // A change during a fade starts from whichever delays are heard the more.
    if (new_delay_.value() >= 0.5f) old_delays_ = delays_;
    new_delay_.Jump(0.0f);
    // The blend rises from 0 to 1, crossfading reads at the old and new delays, because a jump in
    // read position would click.
    new_delay_.To(1.0f, steps);
  }
  delays_ = delays;
}

void Echo::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  running_ = true;
  // A block is processed per sample while any setting still moves; otherwise every value is
  // constant and is read once.
  if (wet_.moving() || feedback_.moving() || cross_.moving() || new_delay_.moving()) {
    ProcessGliding(x, frames);
    return;
  }
  const float wet = wet_.value(), dry = 1.0f - wet, feedback = feedback_.value();
  if (channels_ == 1) {
    for (size_t n = 0; n < frames; ++n) {
      const float echo = lines_[0].Read(delays_[0]);
      // The read comes before the write, so a 1-sample delay returns the previous input; FlushTiny
      // keeps a dying loop out of subnormals.
      lines_[0].Write(FlushTiny(x[n] + feedback * echo));
      x[n] = dry * x[n] + wet * echo;
    }
    return;
  }
  // Once settled, the glide holds exactly 0 or 1; at 1 each line feeds back the other line's echo.
  const bool cross = cross_.value() > 0.5f;
  for (size_t n = 0; n < frames; ++n, x += 2) {
    const float left = lines_[0].Read(delays_[0]);
    const float right = lines_[1].Read(delays_[1]);
    const float back_left = cross ? right : left;
    const float back_right = cross ? left : right;
    lines_[0].Write(FlushTiny(x[0] + feedback * back_left));
    lines_[1].Write(FlushTiny(x[1] + feedback * back_right));
    x[0] = dry * x[0] + wet * left;
    x[1] = dry * x[1] + wet * right;
  }
}

// Per sample while any setting moves; the lines are read at both delays.
void Echo::ProcessGliding(float* x, size_t frames) {
  const auto chans = static_cast<size_t>(channels_);
  for (size_t n = 0; n < frames; ++n, x += chans) {
    const float wet = wet_.Advance(), feedback = feedback_.Advance(), cross = cross_.Advance();
    const float fresh = new_delay_.Advance();
    float echo[2] = {0.0f, 0.0f};
    for (size_t c = 0; c < chans; ++c) {
      const float old = lines_[c].Read(old_delays_[c]);
      echo[c] = old + fresh * (lines_[c].Read(delays_[c]) - old);
    }
    for (size_t c = 0; c < chans; ++c) {
      // Leans from a channel's own echo toward the other channel's by `cross`: at 0.25 this is
      // 0.75 own plus 0.25 other. In mono, chans - 1 - c equals c, so it has no effect.
      const float back = echo[c] + cross * (echo[chans - 1 - c] - echo[c]);
      lines_[c].Write(FlushTiny(x[c] + feedback * back));
      // The output uses the channel's own echo, so the pan setting changes only what loops back.
      x[c] = (1.0f - wet) * x[c] + wet * echo[c];
    }
  }
}

}  // namespace bassdsp
