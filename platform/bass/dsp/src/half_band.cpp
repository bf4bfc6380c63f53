// Half-band design (elliptic, from the stopband and transition) and the up/down cascades.
#include "bassdsp/half_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace bassdsp {
namespace {

constexpr double kPiD = std::numbers::pi;

// Theta-function series of the elliptic design; q < 0.2, so a few terms reach 1e-30.
double Numerator(double q, int order, int c) {
  double sum = 0.0, sign = 1.0;
  for (int i = 0; i < 12; ++i, sign = -sign) {
    sum += sign * std::pow(q, i * (i + 1)) * std::sin((2 * i + 1) * c * kPiD / order);
  }
  return sum;
}

double Denominator(double q, int order, int c) {
  double sum = 0.0, sign = -1.0;
  for (int i = 1; i < 12; ++i, sign = -sign) {
    sum += sign * std::pow(q, i * i) * std::cos(2 * i * c * kPiD / order);
  }
  return sum;
}

}  // namespace

HalfBandDesign HalfBandDesign::Make(double stopband_db, double transition) {
  transition = std::clamp(transition, 1e-3, 0.45);
  stopband_db = std::clamp(stopband_db, 10.0, 160.0);
  // Selectivity k and nome q of the elliptic half-band with that transition band.
  double k = std::tan((1.0 - 2.0 * transition) * kPiD / 4.0);
  k *= k;
  const double root = std::pow(1.0 - k * k, 0.25);
  const double e = 0.5 * (1.0 - root) / (1.0 + root);
  const double e4 = e * e * e * e;
  const double q = e * (1.0 + e4 * (2.0 + e4 * (15.0 + 150.0 * e4)));
  // Least odd order reaching the attenuation.
  const double ripple = std::pow(10.0, -stopband_db / 10.0);
  const double ratio = ripple / (1.0 - ripple);
  int order = static_cast<int>(std::ceil(std::log(ratio * ratio / 16.0) / std::log(q)));
  order = std::max(order | 1, 3);

  HalfBandDesign design;
  design.sections = std::min(static_cast<size_t>((order - 1) / 2), kMaxSections);
  for (size_t i = 0; i < design.sections; ++i) {
    const int c = static_cast<int>(i) + 1;
    const double w = Numerator(q, order, c) * std::pow(q, 0.25) / (Denominator(q, order, c) + 0.5);
    const double w2 = w * w;
    const double x = std::sqrt((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
    design.a[i] = static_cast<float>((1.0 - x) / (1.0 + x));
  }
  return design;
}

OversamplerDesign OversamplerDesign::Make(int stages, double passband, double stopband_db) {
  OversamplerDesign design;
  design.stages = std::clamp(stages, 1, kMaxStages);
  passband = std::clamp(passband, 0.05, 0.49);
  for (int s = 0; s < design.stages; ++s) {
    // Stage s runs at 2^(s+1) times the base rate and must pass the band up to `passband`
    // of the base rate, while what folds onto that band is stopped.
    const double higher = static_cast<double>(2 << s);
    design.stage[s] = HalfBandDesign::Make(stopband_db, 0.5 - 2.0 * passband / higher);
  }
  return design;
}

void AllpassLanes::SetCoefficients(const HalfBandDesign& design, size_t low_first) {
  const size_t sections = std::min(design.sections, HalfBandDesign::kMaxSections);
  count_ = std::min((sections + 1) / 2, kMax);
  for (size_t i = 0; i < kMax; ++i) {
    for (int lane = 0; lane < 4; ++lane) {
      const size_t section = 2 * i + (lane < 2 ? low_first : 1 - low_first);
      const bool real = section < sections;
      const float a = real ? design.a[section] : 0.0f;
      a_[i][lane] = a;
      b_[i][lane] = real ? a : 1.0f;
      c_[i][lane] = real ? 1.0f : 0.0f;
    }
  }
  Reset();
}

void AllpassLanes::Reset() {
  x1_.fill(Lanes{});
  y1_.fill(Lanes{});
}

void HalfBandCascade::SetDesign(const OversamplerDesign& design, size_t low_first) {
  stages_ = std::clamp(design.stages, 0, OversamplerDesign::kMaxStages);
  for (int s = 0; s < stages_; ++s) stage_[s].SetCoefficients(design.stage[s], low_first);
}

void HalfBandCascade::Reset() {
  for (auto& s : stage_) s.Reset();
}

void Interpolator::Process(const float* in, size_t frames, float* out, float* scratch) {
  // Stages alternate between the two buffers so that the last one lands in `out`.
  const float* from = in;
  size_t length = frames;
  for (int s = 0; s < stages_; ++s) {
    float* to = ((stages_ - s) % 2 == 1) ? out : scratch;
    // Each frame feeds both branches; their outputs are the two frames it becomes.
    stage_[s].Run(
        length, [from](size_t j) { return Lanes4{from[2 * j], from[2 * j + 1], from[2 * j], from[2 * j + 1]}; },
        [to](size_t j, Lanes4 y) { std::memcpy(to + 4 * j, &y, sizeof y); });
    from = to;
    length *= 2;
  }
  if (stages_ == 0) std::copy(in, in + 2 * frames, out);
}

void Decimator::Process(float* in, size_t frames, float* out) {
  size_t length = frames << stages_;
  for (int s = stages_ - 1; s >= 0; --s) {
    length /= 2;
    float* to = s == 0 ? out : in;
    // Output frame j only reads input frames 2j and 2j+1, so a pass can run in place.
    stage_[s].Run(
        length,
        [in](size_t j) {
          Lanes4 x;
          std::memcpy(&x, in + 4 * j, sizeof x);
          return x;
        },
        [to](size_t j, Lanes4 y) {
          to[2 * j] = 0.5f * (y[0] + y[2]);
          to[2 * j + 1] = 0.5f * (y[1] + y[3]);
        });
  }
  if (stages_ == 0) std::copy(in, in + 2 * frames, out);
}

}  // namespace bassdsp
