// Test signals and measurements on rendered audio.
#include "signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace dsptest {

std::vector<float> Sine(double hz, double rate, size_t frames, float amplitude, int channels) {
  std::vector<float> out(frames * channels);
  for (size_t n = 0; n < frames; ++n) {
    const float v = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * n / rate));
    for (int c = 0; c < channels; ++c) out[n * channels + c] = v;
  }
  return out;
}

std::vector<float> Noise(size_t frames, float amplitude, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> out(frames * channels);
  for (float& s : out) s = dist(rng);
  return out;
}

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
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / window_sum;
}

double Rms(const std::vector<float>& x, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(end - begin));
}

double Db(double ratio) { return 20.0 * std::log10(ratio); }

double DecayTime(const std::vector<float>& h, double rate) {
  std::vector<double> edc(h.size());
  double sum = 0.0;
  for (size_t i = h.size(); i-- > 0;) {
    sum += static_cast<double>(h[i]) * h[i];
    edc[i] = sum;
  }
  if (sum <= 0.0) return 0.0;
  // Least-squares line through the decay curve between -5 and -25 dB.
  double st = 0.0, sd = 0.0, stt = 0.0, std_ = 0.0, count = 0.0;
  for (size_t i = 0; i < edc.size(); ++i) {
    const double db = 10.0 * std::log10(edc[i] / edc[0] + 1e-300);
    if (db > -5.0) continue;
    if (db < -25.0) break;
    const double t = i / rate;
    st += t;
    sd += db;
    stt += t * t;
    std_ += t * db;
    count += 1.0;
  }
  if (count < 2.0) return 0.0;
  const double slope = (count * std_ - st * sd) / (count * stt - st * st);
  return -60.0 / slope;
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
  return (count - 1) * rate / static_cast<double>(last - first);
}

}  // namespace dsptest
