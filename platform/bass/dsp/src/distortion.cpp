// Distortion processing.
#include "bassdsp/distortion.h"

#include <algorithm>
#include <cmath>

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

int StagesFor(float sample_rate) {
  int stages = 1;
  while (stages < OversamplerDesign::kMaxStages && (sample_rate * (1 << stages)) < kOversampledRate) ++stages;
  return stages;
}

}  // namespace

void Distortion::Shaper::SetDrive(double drive) {
  k = drive;
  last_integral = Integral(last);
}

double Distortion::Shaper::Integral(double x) const {
  if (k < 1e-9) return 0.5 * x * x;
  const double a = k * std::fabs(x);
  return (1.0 + k) / (k * k) * (a - std::log1p(a));
}

void Distortion::Shaper::Run(const float* in, float* out, size_t n) {
  if (k == 0.0) {
    if (n > 0) last = in[n - 1];
    std::fill(out, out + n, 0.0f);
    return;
  }
  double previous = last, previous_integral = last_integral;
  for (size_t i = 0; i < n; ++i) {
    const double x = in[i];
    const double step = x - previous;
    const double integral = Integral(x);
    double average;
    if (std::fabs(step) > kSmallestStep) {
      average = (integral - previous_integral) / step;
    } else {
      const double mid = 0.5 * (x + previous);
      average = (1.0 + k) * mid / (1.0 + k * std::fabs(mid));
    }
    // The linear part averaged over the same step is the midpoint.
    out[i] = static_cast<float>(average - 0.5 * (x + previous));
    previous = x;
    previous_integral = integral;
  }
  last = previous;
  last_integral = previous_integral;
}

Distortion::Distortion() : EffectProcessor(kDistortion) {}

void Distortion::Allocate() {
  const OversamplerDesign design = OversamplerDesign::Make(StagesFor(sample_rate_), kPassband, kStopbandDb);
  for (Lane& lane : lanes_) {
    lane.up.SetDesign(design);
    lane.down.SetDesign(design);
    lane.dry_down.SetDesign(design);
  }
}

void Distortion::Reset() {
  for (auto& f : low_pass_) f.Reset();
  for (auto& f : band_pass_) f.Reset();
  for (Lane& lane : lanes_) {
    lane.up.Reset();
    lane.down.Reset();
    lane.dry_down.Reset();
    lane.shaper.last = 0.0;
    lane.shaper.SetDrive(lane.shaper.k);
  }
}

void Distortion::Update() {
  gain_ = DbToGain(params_.fGain);
  const float edge = params_.fEdge * 0.01f;
  // Squared so the low half of the range stays subtle; 60 saturates hard at full scale.
  for (Lane& lane : lanes_) lane.shaper.SetDrive(60.0 * edge * edge);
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
  const size_t factor = static_cast<size_t>(lanes_[0].up.factor());
  for (size_t start = 0; start < frames; start += kChunk) {
    const size_t n = std::min(kChunk, frames - start);
    float* block = x + start * channels_;
    for (int c = 0; c < channels_; ++c) {
      Lane& lane = lanes_[c];
      for (size_t j = 0; j < n; ++j) low_[j] = low_pass_[c].Process(block[j * channels_ + c]);
      lane.up.Process(low_.data(), n, clean_.data(), scratch_.data());
      lane.shaper.Run(clean_.data(), added_.data(), n * factor);
      lane.down.Process(added_.data(), n, harmonics_.data());
      lane.dry_down.Process(clean_.data(), n, low_.data());
      for (size_t j = 0; j < n; ++j) {
        block[j * channels_ + c] = gain_ * (low_[j] + band_pass_[c].Process(harmonics_[j]));
      }
    }
  }
}

}  // namespace bassdsp
