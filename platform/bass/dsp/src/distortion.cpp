// Distortion processing.
#include "bassdsp/distortion.h"

#include <algorithm>
#include <cmath>

#include "bassdsp/fast_math.h"
#include "bassdsp/util.h"

namespace bassdsp {
namespace {

// Measured on 5 and 10 kHz sines at full edge: with the antiderivative shaper, 8x at 44.1
// or 48 kHz (4x at 96 kHz) keeps what folds back more than 70 dB below the tone, where 4x
// at 44.1 kHz leaves it near -59 dB and the plain shaper would need 32x.
constexpr double kOversampledRate = 352800.0;
// Flat to 20 kHz at 44.1 kHz; images and folded harmonics 70 dB down.
constexpr double kPassband = 20000.0 / 44100.0;
constexpr double kStopbandDb = 70.0;
// Below this step the shaper's average over the step is its value at the midpoint; the
// difference quotient would lose its digits.
constexpr double kSmallestStep = 1e-6;

// The shaper's antiderivative at x, `scale` being (1 + k) / k^2; k >= 1e-9.
inline Doubles2 IntegralOf(Doubles2 x, double k, double scale) {
  const Doubles2 a = k * Abs(x);
  return scale * (a - Log1p(a));
}

int StagesFor(float sample_rate) {
  int stages = 1;
  while (stages < OversamplerDesign::kMaxStages && (sample_rate * (1 << stages)) < kOversampledRate) ++stages;
  return stages;
}

}  // namespace

void Distortion::Shaper::SetDrive(double drive) {
  k = drive;
  const Doubles2 integral = Integral(Doubles2{last[0], last[1]});
  last_integral = {integral[0], integral[1]};
}

Doubles2 Distortion::Shaper::Integral(Doubles2 x) const {
  if (k < 1e-9) return 0.5 * x * x;
  return IntegralOf(x, k, (1.0 + k) / (k * k));
}

void Distortion::Shaper::Run(const float* in, float* out, size_t n) {
  // Below this drive the shaper adds less than 1e-9 of its input.
  if (k < 1e-9) {
    if (n > 0) last = {in[2 * n - 2], in[2 * n - 1]};
    std::fill(out, out + 2 * n, 0.0f);
    return;
  }
  const double scale = (1.0 + k) / (k * k);
  Doubles2 previous = {last[0], last[1]}, previous_integral = {last_integral[0], last_integral[1]};
  for (size_t i = 0; i < n; ++i) {
    const Doubles2 x = {in[2 * i], in[2 * i + 1]};
    const Doubles2 step = x - previous;
    const Doubles2 integral = IntegralOf(x, k, scale);
    const Doubles2 mid = 0.5 * (x + previous);
    Doubles2 average = (integral - previous_integral) / step;
    const DoubleMask2 small = !(Abs(step) > kSmallestStep);
    if (small[0] | small[1]) {
      const Doubles2 at_mid = (1.0 + k) * mid / (1.0 + k * Abs(mid));
      average = reinterpret_cast<Doubles2>((reinterpret_cast<DoubleMask2>(at_mid) & small) |
                                           (reinterpret_cast<DoubleMask2>(average) & ~small));
    }
    // The linear part averaged over the same step is the midpoint.
    out[2 * i] = static_cast<float>(average[0] - mid[0]);
    out[2 * i + 1] = static_cast<float>(average[1] - mid[1]);
    previous = x;
    previous_integral = integral;
  }
  last = {previous[0], previous[1]};
  last_integral = {previous_integral[0], previous_integral[1]};
}

Distortion::Distortion() : EffectProcessor(kDistortion) {}

void Distortion::Allocate() {
  const OversamplerDesign design = OversamplerDesign::Make(StagesFor(sample_rate_), kPassband, kStopbandDb);
  up_.SetDesign(design);
  down_.SetDesign(design);
  dry_down_.SetDesign(design);
}

void Distortion::Reset() {
  for (auto& f : low_pass_) f.Reset();
  for (auto& f : band_pass_) f.Reset();
  up_.Reset();
  down_.Reset();
  dry_down_.Reset();
  shaper_.last = {};
  shaper_.SetDrive(shaper_.k);
}

void Distortion::Update() {
  gain_ = DbToGain(params_.fGain);
  const float edge = params_.fEdge * 0.01f;
  // Squared so the low half of the range stays subtle; 60 saturates hard at full scale.
  shaper_.SetDrive(60.0 * edge * edge);
  const float top = std::fmin(8000.0f, sample_rate_ / 3.0f);
  const float centre = std::fmin(params_.fPostEQCenterFrequency, top);
  const float bandwidth = params_.fPostEQBandwidth;
  const float cutoff = std::fmin(params_.fPreLowpassCutoff, top);
  const auto lp = BiquadCoefficients::LowPass(sample_rate_, cutoff, 0.7071f);
  const auto bp = BiquadCoefficients::BandPass(sample_rate_, centre, centre / bandwidth);
  for (auto& f : low_pass_) f.SetCoefficients(lp);
  for (auto& f : band_pass_) f.SetCoefficients(bp);
}

void Distortion::Process(float* x, size_t frames) {
  if (channels_ == 0) return;
  const size_t factor = static_cast<size_t>(up_.factor());
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* block = x + start * static_cast<size_t>(channels_);
    if (channels_ == 2) {
      std::copy(block, block + 2 * n, low_.begin());
      Biquad::ProcessStereo(low_pass_[0], low_pass_[1], low_.data(), n);
    } else {
      for (size_t j = 0; j < n; ++j) low_[2 * j] = block[j];
      low_pass_[0].Process(low_.data(), n, 2);
      for (size_t j = 0; j < n; ++j) low_[2 * j + 1] = low_[2 * j];
    }
    up_.Process(low_.data(), n, clean_.data(), scratch_.data());
    shaper_.Run(clean_.data(), added_.data(), n * factor);
    down_.Process(added_.data(), n, harmonics_.data());
    dry_down_.Process(clean_.data(), n, low_.data());
    if (channels_ == 2) {
      Biquad::ProcessStereo(band_pass_[0], band_pass_[1], harmonics_.data(), n);
      for (size_t i = 0; i < 2 * n; ++i) block[i] = gain_ * (low_[i] + harmonics_[i]);
    } else {
      band_pass_[0].Process(harmonics_.data(), n, 2);
      for (size_t j = 0; j < n; ++j) block[j] = gain_ * (low_[2 * j] + harmonics_[2 * j]);
    }
  }
}

}  // namespace bassdsp
