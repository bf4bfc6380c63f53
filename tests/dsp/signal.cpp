// Test signals and measurements on rendered audio.
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "bassdsp/biquad.h"

namespace dsptest {

std::vector<float> Sine(double hz, double rate, size_t frames, float amplitude, int channels) {
  std::vector<float> out(frames * channels);
  for (size_t n = 0; n < frames; ++n) {
    const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / rate));
    for (int c = 0; c < channels; ++c) out[n * channels + c] = v;
  }
  return out;
}

// Samples are drawn in interleaved order from one generator, so the channels carry different
// noise, and the same seed always rebuilds the same buffer.
std::vector<float> Noise(size_t frames, float amplitude, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> out(frames * channels);
  for (float& s : out) s = dist(rng);
  return out;
}

// Frames are counted by integer division, so samples past the last whole frame are left untouched.
// The final block may be short: 1000 frames in blocks of 256 go as 256, 256, 256, 232.
void Render(bassdsp::Processor& p, std::vector<float>& audio, int channels, size_t block) {
  const size_t frames = audio.size() / channels;
  for (size_t start = 0; start < frames; start += block) {
    p.Process(audio.data() + start * channels, std::min(block, frames - start));
  }
}

std::vector<float> Channel(const std::vector<float>& audio, int channels, int channel) {
  std::vector<float> out(audio.size() / channels);
  for (size_t n = 0; n < out.size(); ++n) out[n] = audio[n * channels + channel];
  return out;
}

// The Hann window is divided back out through its sum, and the Goertzel magnitude is doubled, so a
// sine of amplitude A reads about A. The window's i / (n - 1) needs at least two samples.
double ToneAmplitude(const std::vector<float>& x, double hz, double rate) {
  const size_t n = x.size();
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double coeff = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0, window_sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double win = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
    window_sum += win;
    const double s = win * x[i] + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Squared magnitude of the bin at `w`, taken from the last two recurrence states.
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / window_sum;
}

double Rms(const std::vector<float>& x, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
  // An empty range divides zero by zero.
  return std::sqrt(sum / static_cast<double>(end - begin));
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

double DecayTime(const std::vector<float>& h, double rate) {
  std::vector<double> edc(h.size());
  double sum = 0.0;
  // Backward integration: edc[i] ends up holding the energy from sample i to the end, so edc[0] is
  // the total and the curve never rises.
  for (size_t i = h.size(); i-- > 0;) {
    sum += static_cast<double>(h[i]) * h[i];
    edc[i] = sum;
  }
  // A silent response has no decay curve and reads as zero.
  if (sum <= 0.0) return 0.0;
  // Least-squares line through the decay curve between -5 and -25 dB.
  double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0, count = 0.0;
  for (size_t i = 0; i < edc.size(); ++i) {
    // The tiny offset keeps log10 finite where the remaining energy has reached zero.
    const double db = 10.0 * std::log10(edc[i] / edc[0] + 1e-300);
    if (db > -5.0) continue;
    // Since the curve only falls, nothing after the first point below -25 dB can re-enter the
    // fitted range.
    if (db < -25.0) break;
    const double t = i / rate;
    st += t;
    sd += db;
    stt += t * t;
    std_ += t * db;
    count += 1.0;
  }
  // A line needs at least two points, so a response that drops past -25 dB within one sample reads
  // as zero.
  if (count < 2.0) return 0.0;
  const double slope = (count * std_ - st * sd) / (count * stt - st * st);
  // The slope is in dB per second, so a fit falling 30 dB/s gives 2 s.
  return -60.0 / slope;
}

std::vector<float> OctaveBand(std::vector<float> x, double rate, double centre_hz) {
  using bassdsp::BiquadCoefficients;
  const float fs = static_cast<float>(rate), centre = static_cast<float>(centre_hz);
  std::vector<BiquadCoefficients> sections;
  // For the 8 kHz octave, four high-pass sections sit near 5657 Hz and two low-pass sections near
  // 11312 Hz. The low-pass corner is held to 0.45 of the rate, so it stays below the Nyquist
  // frequency.
  if (centre_hz > 5000.0) {
    for (int i = 0; i < 4; ++i) sections.push_back(BiquadCoefficients::HighPass(fs, centre / 1.414f, 0.7071f));
    for (int i = 0; i < 2; ++i) {
      sections.push_back(BiquadCoefficients::LowPass(fs, std::min(centre * 1.414f, 0.45f * fs), 0.7071f));
    }
  } else {
    for (int i = 0; i < 2; ++i) sections.push_back(BiquadCoefficients::BandPass(fs, centre, 1.414f));
  }
  // Each section starts with fresh state and filters the whole signal before the next one runs,
  // which cascades them.
  for (const BiquadCoefficients& c : sections) {
    bassdsp::Biquad f;
    f.SetCoefficients(c);
    for (float& v : x) v = f.Process(v);
  }
  return x;
}

double CrossingRate(const std::vector<float>& x, double rate) {
  double mean = 0.0;
  for (float v : x) mean += v;
  mean /= static_cast<double>(x.size());
  size_t first = 0, last = 0, count = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < mean && x[i] >= mean) {
      if (count == 0) first = i;
      last = i;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  // Only whole cycles between the first and last crossing count. For example, 11 crossings from
  // sample 100 to sample 1100 at 8000 Hz give 10 * 8000 / 1000 = 80 per second.
  return (count - 1) * rate / static_cast<double>(last - first);
}

namespace {

// In-place radix-2 FFT; the size is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Bit-reversal reordering, so the butterflies below can combine neighbours in place.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t j = 0; j < len / 2; ++j, w *= step) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

std::vector<double> PowerSpectrum(const std::vector<float>& x) {
  size_t n = 1;
  while (n < x.size()) n <<= 1;
  std::vector<std::complex<double>> a(n);
  const double last = static_cast<double>(x.size() - 1);
  for (size_t i = 0; i < x.size(); ++i) {
    const double p = 2.0 * std::numbers::pi * static_cast<double>(i) / last;
    const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    a[i] = w * x[i];
  }
  Fft(a);
  std::vector<double> power(n / 2 + 1);
  for (size_t i = 0; i < power.size(); ++i) power[i] = std::norm(a[i]);
  return power;
}

double AliasedDb(const std::vector<float>& x, double f0, double rate) {
  const std::vector<double> power = PowerSpectrum(x);
  // After padding, 2 * (size() - 1) is the FFT length, so this gives bins per hertz.
  const double bins_per_hz = 2.0 * static_cast<double>(power.size() - 1) / rate;
  // The window's main lobe is four bins of the unpadded length either side.
  const double lobe = 5.0 * 2.0 * static_cast<double>(power.size() - 1) / static_cast<double>(x.size());
  double fundamental = 0.0, rest = 0.0;
  for (size_t i = 0; i < power.size(); ++i) {
    // Harmonic 0 lands near DC, which is therefore counted in neither sum.
    const double harmonic = std::round(static_cast<double>(i) / (f0 * bins_per_hz));
    const bool near = std::fabs(static_cast<double>(i) - harmonic * f0 * bins_per_hz) <= lobe;
    if (near && harmonic == 1.0) {
      fundamental += power[i];
    } else if (!near) {
      rest += power[i];
    }
  }
  return 10.0 * std::log10(rest / fundamental + 1e-300);
}

double EchoDensityTime(const std::vector<float>& h, double rate, double level, double window_seconds) {
  const size_t window = static_cast<size_t>(window_seconds * rate);
  // The window advances one millisecond at a time, with a step of at least one sample.
  const size_t step = std::max<size_t>(1, static_cast<size_t>(rate / 1000.0));
  // Share of a Gaussian's samples beyond one standard deviation: erfc(1 / sqrt(2)).
  const double gaussian = std::erfc(1.0 / std::numbers::sqrt2);
  for (size_t begin = 0; begin + window <= h.size(); begin += step) {
    double energy = 0.0;
    for (size_t i = begin; i < begin + window; ++i) energy += static_cast<double>(h[i]) * h[i];
    const double sigma = std::sqrt(energy / static_cast<double>(window));
    if (sigma == 0.0) continue;
    size_t outside = 0;
    for (size_t i = begin; i < begin + window; ++i) outside += std::fabs(h[i]) > sigma ? 1 : 0;
    // At 44.1 kHz a 20 ms window holds 882 samples. If 252 of them lie beyond sigma, that share is
    // 0.286, which over the Gaussian's 0.317 gives about 0.90.
    const double density = static_cast<double>(outside) / static_cast<double>(window) / gaussian;
    if (density >= level) return (static_cast<double>(begin) + 0.5 * static_cast<double>(window)) / rate;
  }
  return -1.0;
}

double SpectralPeakDb(const std::vector<float>& x, double rate, double lo_hz, double hi_hz, double smooth_hz) {
  const std::vector<double> power = PowerSpectrum(x);
  const double bins_per_hz = 2.0 * static_cast<double>(power.size() - 1) / rate;
  // The smoothing span of `smooth_hz` becomes a half-width in bins, at least one.
  const size_t half = std::max<size_t>(1, static_cast<size_t>(0.5 * smooth_hz * bins_per_hz));
  const size_t lo = static_cast<size_t>(lo_hz * bins_per_hz);
  // The upper limit is clipped so the averaging window never runs past the last bin.
  const size_t hi = std::min(power.size() - 1 - half, static_cast<size_t>(hi_hz * bins_per_hz));
  double worst = -300.0;
  for (size_t i = std::max(lo, half); i <= hi; ++i) {
    double mean = 0.0;
    for (size_t j = i - half; j <= i + half; ++j) mean += power[j];
    mean /= static_cast<double>(2 * half + 1);
    if (mean > 0.0) worst = std::max(worst, 10.0 * std::log10(power[i] / mean));
  }
  return worst;
}

}  // namespace dsptest
