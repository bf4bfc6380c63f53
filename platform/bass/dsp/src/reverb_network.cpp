// Two-band feedback delay network reverb with a noise gain computed from its decay.
#include "bassdsp/reverb_network.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "bassdsp/util.h"

namespace bassdsp {
namespace {

// Line lengths in ms: spread over about an octave and mutually prime at common rates, so
// the modes do not pile up.
constexpr std::array<float, ReverbNetwork::kLines> kLineMs = {29.3f, 33.7f, 39.1f, 43.9f,
                                                              49.7f, 55.1f, 61.3f, 68.9f};
// Input diffusion: six short allpasses turn each echo into a dense cluster, so the tail is
// dense (normalised echo density 0.9) within about 40 ms at 44.1 and 96 kHz, while the
// smear itself is 60 dB down within 50 ms: a 100 ms decay stays a 100 ms decay.
constexpr std::array<float, ReverbNetwork::kDiffusers> kDiffuserMs = {0.5f, 0.8f, 1.2f, 1.7f, 2.4f, 3.3f};
constexpr float kDiffusion = 0.6f;
// Input patterns: each input feeds half the lines, short and long ones, so that every line
// gets the same power whether the inputs are alike or not (with a short decay the output is
// the first lines' echoes alone); sqrt(2) keeps each input's total power. The outputs are
// two distinct Hadamard rows, so left and right are decorrelated.
constexpr float kR2 = 1.41421356f;
constexpr std::array<float, ReverbNetwork::kLines> kInLeftSigns = {kR2, 0, -kR2, 0, 0, -kR2, 0, kR2};
constexpr std::array<float, ReverbNetwork::kLines> kInRightSigns = {0, kR2, 0, kR2, -kR2, 0, -kR2, 0};
constexpr std::array<float, ReverbNetwork::kLines> kLeftSigns = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr std::array<float, ReverbNetwork::kLines> kRightSigns = {1, 1, -1, -1, 1, 1, -1, -1};
const float kScale = 1.0f / std::sqrt(static_cast<float>(ReverbNetwork::kLines));
// Butterworth fourth order: the Q of its two sections.
constexpr std::array<float, 2> kButterworthQ = {0.54119610f, 1.3065630f};

std::complex<double> Response(const BiquadCoefficients& c, double w) {
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  return (static_cast<double>(c.b0) + static_cast<double>(c.b1) * z1 + static_cast<double>(c.b2) * z2) /
         (1.0 + static_cast<double>(c.a1) * z1 + static_cast<double>(c.a2) * z2);
}

}  // namespace

float ReverbNetwork::Diffuser::Process(float x) {
  const float delayed = line.Read(delay);
  const float w = FlushTiny(x + gain * delayed);
  line.Write(w);
  return delayed - gain * w;
}

void ReverbNetwork::Crossover::Split(float x, float* lo, float* hi) {
  float l = x, a = x;
  for (Biquad& f : low) l = f.Process(l);
  for (Biquad& f : all) a = f.Process(a);
  *lo = l;
  *hi = a - l;
}

void ReverbNetwork::Init(float sample_rate) {
  sample_rate_ = ClampSampleRate(sample_rate);
  for (int i = 0; i < kLines; ++i) {
    lengths_[i] = static_cast<size_t>(std::lround(kLineMs[i] * 0.001f * sample_rate_));
    for (Band& band : bands_) band.lines[i].Init(lengths_[i]);
  }
  for (auto& chain : diffusers_) {
    for (size_t i = 0; i < chain.size(); ++i) {
      chain[i].delay = static_cast<size_t>(std::lround(kDiffuserMs[i] * 0.001f * sample_rate_));
      chain[i].gain = kDiffusion;
      chain[i].line.Init(chain[i].delay);
    }
  }
  // Held below a third of the rate, where 8 kHz streams put their Nyquist frequency near it.
  const float crossover = std::fmin(kCrossoverHz, sample_rate_ / 3.0f);
  std::array<BiquadCoefficients, 2> lp, ap;
  for (size_t s = 0; s < 2; ++s) {
    lp[s] = BiquadCoefficients::LowPass(sample_rate_, crossover, kButterworthQ[s]);
    ap[s] = BiquadCoefficients::AllPass(sample_rate_, crossover, kButterworthQ[s]);
  }
  for (Crossover& x : crossovers_) {
    for (size_t s = 0; s < 4; ++s) x.low[s].SetCoefficients(lp[s % 2]);
    for (size_t s = 0; s < 2; ++s) x.all[s].SetCoefficients(ap[s]);
  }
  // How white noise divides between the bands; the halves overlap around the crossover,
  // where the two networks' outputs are partly correlated.
  constexpr int kPoints = 2048;
  double ll = 0.0, hh = 0.0, lh = 0.0;
  for (int k = 0; k < kPoints; ++k) {
    const double w = std::numbers::pi * (k + 0.5) / kPoints;
    const std::complex<double> low = std::pow(Response(lp[0], w) * Response(lp[1], w), 2);
    const std::complex<double> high = Response(ap[0], w) * Response(ap[1], w) - low;
    ll += std::norm(low);
    hh += std::norm(high);
    lh += std::real(low * std::conj(high));
  }
  low_power_ = ll / kPoints;
  high_power_ = hh / kPoints;
  cross_power_ = lh / kPoints;
  SetDecay(1.0f, 1.0f);
  Reset();
}

void ReverbNetwork::Reset() {
  for (Band& band : bands_) {
    for (auto& line : band.lines) line.Reset();
  }
  for (Crossover& x : crossovers_) {
    for (Biquad& f : x.low) f.Reset();
    for (Biquad& f : x.all) f.Reset();
  }
  for (auto& chain : diffusers_) {
    for (Diffuser& d : chain) d.line.Reset();
  }
}

void ReverbNetwork::SetDecay(float low_seconds, float high_seconds) {
  const std::array<double, 2> seconds = {Clamp(low_seconds, 1e-6f, 1000.0f), Clamp(high_seconds, 1e-6f, 1000.0f)};
  // Loop gain 10^(-3 * length / (seconds * rate)) for a 60 dB fall over `seconds`, written
  // as an exponent so that tiny times underflow to silence rather than to 0 / 0.
  std::array<std::array<double, kLines>, 2> exponent;
  for (size_t b = 0; b < 2; ++b) {
    for (int i = 0; i < kLines; ++i) exponent[b][i] = -3.0 * static_cast<double>(lengths_[i]) / (seconds[b] * sample_rate_);
  }
  // The taps follow the decay from the shortest line's first echo, which comes out at full
  // level in the slower band: the envelope stays exact, and a vanishing time leaves one
  // echo instead of an output too faint to bring back to level.
  const double reference = std::max(exponent[0][0], exponent[1][0]);
  std::array<std::array<double, kLines>, 2> gain, tap;
  for (size_t b = 0; b < 2; ++b) {
    for (int i = 0; i < kLines; ++i) {
      gain[b][i] = std::pow(10.0, exponent[b][i]);
      tap[b][i] = std::pow(10.0, exponent[b][i] - reference);
      bands_[b].feedback[i] = static_cast<float>(gain[b][i]);
      bands_[b].tap[i] = static_cast<float>(tap[b][i]);
    }
  }
  // Steady state for white noise: each band's lines hold P_in / sum(1 - g^2) (the mix is
  // orthonormal, so the lines share the power evenly), and a tapped output carries
  // sum(tap^2) / N of that. Between the bands the same holds with g_low * g_high.
  auto share = [&](size_t p, size_t q) {
    double taps = 0.0, loss = 0.0;
    for (int i = 0; i < kLines; ++i) {
      taps += tap[p][i] * tap[q][i];
      loss += 1.0 - gain[p][i] * gain[q][i];
    }
    return taps / (kLines * loss);
  };
  const double power = low_power_ * share(0, 0) + high_power_ * share(1, 1) + 2.0 * cross_power_ * share(0, 1);
  // Each output should carry the mean of the two inputs' power: half their sum.
  out_gain_ = static_cast<float>(std::sqrt(0.5 / std::max(power, 1e-12)));
}

void ReverbNetwork::Process(float in_left, float in_right, float* out_left, float* out_right) {
  std::array<float, 2> in = {in_left, in_right};
  std::array<std::array<float, 2>, 2> split;  // [band][input]
  for (size_t c = 0; c < 2; ++c) {
    for (Diffuser& d : diffusers_[c]) in[c] = d.Process(in[c]);
    crossovers_[c].Split(in[c], &split[0][c], &split[1][c]);
  }

  float left = 0.0f, right = 0.0f;
  for (size_t b = 0; b < 2; ++b) {
    Band& band = bands_[b];
    std::array<float, kLines> v;
    for (int i = 0; i < kLines; ++i) {
      const float read = band.lines[i].Read(lengths_[i]);
      left += band.tap[i] * kLeftSigns[i] * read;
      right += band.tap[i] * kRightSigns[i] * read;
      v[i] = band.feedback[i] * read;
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
    const float a = split[b][0], c = split[b][1];
    for (int i = 0; i < kLines; ++i) {
      band.lines[i].Write(FlushTiny(kScale * (v[i] + kInLeftSigns[i] * a + kInRightSigns[i] * c)));
    }
  }
  *out_left = out_gain_ * kScale * left;
  *out_right = out_gain_ * kScale * right;
}

}  // namespace bassdsp
