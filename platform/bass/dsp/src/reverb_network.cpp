// Two-band feedback delay network reverb with a noise gain computed from its decay.
#include "bassdsp/reverb_network.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "bassdsp/lanes.h"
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

void ReverbNetwork::Diffuser::Process(float* x, size_t n) {
  while (n > 0) {
    const size_t m = std::min(n, ring.Contiguous());
    float* line = ring.At();
    const float g = gain;
    ForEachLanes(m, [&](auto lanes, size_t t) {
      using V = decltype(lanes);
      const V delayed = LoadAt<V>(line + t);
      const V w = FlushTiny(LoadAt<V>(x + t) + g * delayed);
      StoreAt(line + t, w);
      StoreAt(x + t, delayed - g * w);
    });
    ring.Advance(m);
    x += m;
    n -= m;
  }
}

void ReverbNetwork::Crossover::Set(const std::array<BiquadCoefficients, 2>& lp,
                                   const std::array<BiquadCoefficients, 2>& ap) {
  for (size_t s = 0; s < 4; ++s) {
    const BiquadCoefficients pass;  // b0 = 1, the rest 0
    const std::array<BiquadCoefficients, 4> lane = {lp[s % 2], lp[s % 2], s < 2 ? ap[s] : pass, s < 2 ? ap[s] : pass};
    for (size_t k = 0; k < 4; ++k) {
      b0[s][k] = lane[k].b0;
      b1[s][k] = lane[k].b1;
      b2[s][k] = lane[k].b2;
      a1[s][k] = lane[k].a1;
      a2[s][k] = lane[k].a2;
    }
  }
  Reset();
}

void ReverbNetwork::Crossover::Reset() {
  s1.fill(Lanes{});
  s2.fill(Lanes{});
}

void ReverbNetwork::Crossover::Split(const float* left, const float* right, size_t n, std::array<float*, 2> lo,
                                     std::array<float*, 2> hi) {
  // Copies: a store to the outputs could alias the members.
  std::array<Lanes4, 4> c0, c1, c2, d1, d2, z1, z2;
  for (size_t s = 0; s < 4; ++s) {
    c0[s] = LoadAt<Lanes4>(b0[s].data());
    c1[s] = LoadAt<Lanes4>(b1[s].data());
    c2[s] = LoadAt<Lanes4>(b2[s].data());
    d1[s] = LoadAt<Lanes4>(a1[s].data());
    d2[s] = LoadAt<Lanes4>(a2[s].data());
    z1[s] = LoadAt<Lanes4>(s1[s].data());
    z2[s] = LoadAt<Lanes4>(s2[s].data());
  }
  for (size_t t = 0; t < n; ++t) {
    Lanes4 x = {left[t], right[t], left[t], right[t]};
    for (size_t s = 0; s < 4; ++s) {
      const Lanes4 y = c0[s] * x + z1[s];
      z1[s] = c1[s] * x - d1[s] * y + z2[s];
      z2[s] = c2[s] * x - d2[s] * y;
      x = y;
    }
    lo[0][t] = x[0];
    lo[1][t] = x[1];
    hi[0][t] = x[2] - x[0];
    hi[1][t] = x[3] - x[1];
  }
  // Flushed once per pass: a state falling into the subnormal range costs at most one pass.
  for (size_t s = 0; s < 4; ++s) {
    StoreAt(s1[s].data(), FlushTiny(z1[s]));
    StoreAt(s2[s].data(), FlushTiny(z2[s]));
  }
}

void ReverbNetwork::Init(float sample_rate) {
  sample_rate_ = ClampSampleRate(sample_rate);
  for (int i = 0; i < kLines; ++i) {
    lengths_[i] = static_cast<size_t>(std::lround(kLineMs[i] * 0.001f * sample_rate_));
    for (Band& band : bands_) band.lines[i].Init(lengths_[i]);
  }
  for (auto& chain : diffusers_) {
    for (size_t i = 0; i < chain.size(); ++i) {
      chain[i].gain = kDiffusion;
      chain[i].ring.Init(static_cast<size_t>(std::lround(kDiffuserMs[i] * 0.001f * sample_rate_)));
    }
  }
  // Held below a third of the rate, where 8 kHz streams put their Nyquist frequency near it.
  const float crossover = std::fmin(kCrossoverHz, sample_rate_ / 3.0f);
  std::array<BiquadCoefficients, 2> lp, ap;
  for (size_t s = 0; s < 2; ++s) {
    lp[s] = BiquadCoefficients::LowPass(sample_rate_, crossover, kButterworthQ[s]);
    ap[s] = BiquadCoefficients::AllPass(sample_rate_, crossover, kButterworthQ[s]);
  }
  crossover_.Set(lp, ap);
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
    for (Ring& line : band.lines) line.Clear();
  }
  crossover_.Reset();
  for (auto& chain : diffusers_) {
    for (Diffuser& d : chain) d.ring.Clear();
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
      const float weight = static_cast<float>(tap[b][i]);
      bands_[b].left_tap[i] = weight * kLeftSigns[i];
      bands_[b].right_tap[i] = weight * kRightSigns[i];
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

void ReverbNetwork::RunBand(Band& band, std::array<const float*, 2> in, float* left, float* right, size_t n) {
  // Copies: the stores to the lines could alias the members.
  const std::array<float, kLines> feedback = band.feedback, left_tap = band.left_tap, right_tap = band.right_tap;
  while (n > 0) {
    // A stretch in which no line's buffer wraps; its frames are independent, as every line
    // is longer than a pass.
    size_t m = n;
    std::array<float*, kLines> line;
    for (int i = 0; i < kLines; ++i) {
      m = std::min(m, band.lines[i].Contiguous());
      line[i] = band.lines[i].At();
    }
    ForEachLanes(m, [&](auto lanes, size_t t) {
      using V = decltype(lanes);
      V sum_left = LoadAt<V>(left + t), sum_right = LoadAt<V>(right + t);
      std::array<V, kLines> v;
      for (int i = 0; i < kLines; ++i) {
        const V read = LoadAt<V>(line[i] + t);
        sum_left += left_tap[i] * read;
        sum_right += right_tap[i] * read;
        v[i] = feedback[i] * read;
      }
      // Fast Walsh-Hadamard transform; with the 1/sqrt(N) scale the mix is orthonormal (lossless).
      for (int span = 1; span < kLines; span <<= 1) {
        for (int i = 0; i < kLines; i += 2 * span) {
          for (int j = i; j < i + span; ++j) {
            const V p = v[j], q = v[j + span];
            v[j] = p + q;
            v[j + span] = p - q;
          }
        }
      }
      const V a = LoadAt<V>(in[0] + t), c = LoadAt<V>(in[1] + t);
      for (int i = 0; i < kLines; ++i) {
        StoreAt(line[i] + t, FlushTiny(kScale * (v[i] + kInLeftSigns[i] * a + kInRightSigns[i] * c)));
      }
      StoreAt(left + t, sum_left);
      StoreAt(right + t, sum_right);
    });
    for (Ring& r : band.lines) r.Advance(m);
    in[0] += m;
    in[1] += m;
    left += m;
    right += m;
    n -= m;
  }
}

void ReverbNetwork::Process(const float* in_left, const float* in_right, float* out_left, float* out_right,
                            size_t frames) {
  for (size_t done = 0; done < frames; done += kChunk) {
    const size_t n = std::min(kChunk, frames - done);
    std::copy(in_left + done, in_left + done + n, diffused_[0].begin());
    std::copy(in_right + done, in_right + done + n, diffused_[1].begin());
    for (size_t c = 0; c < 2; ++c) {
      for (Diffuser& d : diffusers_[c]) d.Process(diffused_[c].data(), n);
    }
    crossover_.Split(diffused_[0].data(), diffused_[1].data(), n, {split_[0][0].data(), split_[0][1].data()},
                     {split_[1][0].data(), split_[1][1].data()});
    std::fill(left_.begin(), left_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    std::fill(right_.begin(), right_.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
    for (size_t b = 0; b < 2; ++b) {
      RunBand(bands_[b], {split_[b][0].data(), split_[b][1].data()}, left_.data(), right_.data(), n);
    }
    for (size_t t = 0; t < n; ++t) {
      out_left[done + t] = out_gain_ * kScale * left_[t];
      out_right[done + t] = out_gain_ * kScale * right_[t];
    }
  }
}

}  // namespace bassdsp
