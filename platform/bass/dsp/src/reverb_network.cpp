// Feedback delay network reverb with frequency-dependent decay per line.
#include "bassdsp/reverb_network.h"

#include <cmath>

#include "bassdsp/util.h"

namespace bassdsp {
namespace {

// Line lengths in ms: spread over about an octave and mutually prime at common rates, so
// the modes do not pile up.
constexpr std::array<float, ReverbNetwork::kLines> kLineMs = {29.3f, 33.7f, 39.1f, 43.9f,
                                                              49.7f, 55.1f, 61.3f, 68.9f};
constexpr std::array<float, 2> kDiffuserMs = {1.3f, 2.9f};
constexpr float kDiffusion = 0.6f;
// Sign patterns: the input is no Hadamard row (a row would excite a single line after the
// mix); the two outputs are distinct rows, so left and right are decorrelated.
constexpr std::array<float, ReverbNetwork::kLines> kInSigns = {1, 1, -1, 1, -1, -1, 1, -1};
constexpr std::array<float, ReverbNetwork::kLines> kLeftSigns = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr std::array<float, ReverbNetwork::kLines> kRightSigns = {1, 1, -1, -1, 1, 1, -1, -1};
const float kScale = 1.0f / std::sqrt(static_cast<float>(ReverbNetwork::kLines));
// The damping filter's pole is kept below the one of a 1 kHz one-pole low-pass: a
// vanishing high-frequency decay time would otherwise drag the pole onto z = 1 and mute
// the low frequencies as well.
constexpr float kMinDampingCutoffHz = 1000.0f;

}  // namespace

void ReverbNetwork::Init(float sample_rate) {
  sample_rate_ = ClampSampleRate(sample_rate);
  pole_limit_ = std::exp(-kTwoPi * kMinDampingCutoffHz / sample_rate_);
  for (int i = 0; i < kLines; ++i) {
    lengths_[i] = static_cast<size_t>(std::lround(kLineMs[i] * 0.001f * sample_rate_));
    lines_[i].Init(lengths_[i]);
  }
  for (size_t i = 0; i < diffusers_.size(); ++i) {
    diffusers_[i].delay = static_cast<size_t>(std::lround(kDiffuserMs[i] * 0.001f * sample_rate_));
    diffusers_[i].line.Init(diffusers_[i].delay);
  }
  SetDecay(1.0f, 1.0f);
  Reset();
}

void ReverbNetwork::Reset() {
  for (auto& line : lines_) line.Reset();
  for (auto& d : dampers_) d.state = 0.0f;
  for (auto& d : diffusers_) d.line.Reset();
}

void ReverbNetwork::SetDecay(float low_seconds, float high_seconds) {
  const double low = Clamp(low_seconds, 1e-6f, 1000.0f);
  const double high = Clamp(high_seconds, 1e-6f, 1000.0f);
  for (int i = 0; i < kLines; ++i) {
    // -60 dB over `seconds` is a gain of 10^(-3 * samples / (seconds * rate)).
    const double samples = static_cast<double>(lengths_[i]);
    const double g_low = std::pow(10.0, -3.0 * samples / (low * sample_rate_));
    const double g_high = std::pow(10.0, -3.0 * samples / (high * sample_rate_));
    const double sum = g_low + g_high;
    // One pole with H(1) = g_low and H(-1) = g_high: a = (gl - gh) / (gl + gh), b0 = gl (1 - a).
    double a = sum > 1e-30 ? (g_low - g_high) / sum : 0.0;
    if (a > pole_limit_) a = pole_limit_;
    if (a < -pole_limit_) a = -pole_limit_;
    dampers_[i].a = static_cast<float>(a);
    dampers_[i].b0 = static_cast<float>(g_low * (1.0 - a));
  }
}

void ReverbNetwork::Process(float in, float* out_left, float* out_right) {
  float x = in;
  for (auto& d : diffusers_) {
    const float delayed = d.line.Read(d.delay);
    const float w = FlushTiny(x + kDiffusion * delayed);
    d.line.Write(w);
    x = delayed - kDiffusion * w;
  }

  std::array<float, kLines> v;
  float left = 0.0f, right = 0.0f;
  for (int i = 0; i < kLines; ++i) {
    Damper& d = dampers_[i];
    d.state = FlushTiny(d.b0 * lines_[i].Read(lengths_[i]) + d.a * d.state);
    v[i] = d.state;
    left += kLeftSigns[i] * v[i];
    right += kRightSigns[i] * v[i];
  }

  // Fast Walsh-Hadamard transform; with the 1/sqrt(N) scale the mix is orthonormal (lossless).
  for (int span = 1; span < kLines; span <<= 1) {
    for (int i = 0; i < kLines; i += 2 * span) {
      for (int j = i; j < i + span; ++j) {
        const float p = v[j], q = v[j + span];
        v[j] = p + q;
        v[j + span] = p - q;
      }
    }
  }
  const float in_scaled = x * kScale;
  for (int i = 0; i < kLines; ++i) lines_[i].Write(v[i] * kScale + kInSigns[i] * in_scaled);

  *out_left = left * kScale;
  *out_right = right * kScale;
}

}  // namespace bassdsp
