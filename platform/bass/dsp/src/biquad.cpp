// RBJ audio-EQ-cookbook designs for the biquad section, computed in double precision.
#include "bassdsp/biquad.h"

#include <cmath>
#include <numbers>

namespace bassdsp {
namespace {

// Holds the cookbook coefficients unnormalised and in double, so the division by a0 happens once,
// at full precision, before any rounding to float.
struct Raw {
  double b0, b1, b2, a0, a1, a2;
};

// Divides every coefficient by a0 so the section runs with an implied leading 1 in its
// denominator; the float conversion comes only after the division.
BiquadCoefficients Normalise(const Raw& r) {
  BiquadCoefficients c;
  c.b0 = static_cast<float>(r.b0 / r.a0);
  c.b1 = static_cast<float>(r.b1 / r.a0);
  c.b2 = static_cast<float>(r.b2 / r.a0);
  c.a1 = static_cast<float>(r.a1 / r.a0);
  c.a2 = static_cast<float>(r.a2 / r.a0);
  return c;
}

// A non-positive rate becomes 1, and the frequency is clamped to 1e-3 up to 0.49 of the rate,
// keeping w0 below pi so sin(w0) never reaches zero; 1 kHz at 48 kHz gives w0 of about 0.1309.
double Omega(float sample_rate, float hz) {
  const double rate = sample_rate > 0.0f ? sample_rate : 1.0;
  const double f = Clamp(hz, 1e-3f, 0.49f * static_cast<float>(rate));
  return 2.0 * std::numbers::pi * f / rate;
}

// Q is clamped to 1e-3..1e3, so the division never meets zero and a NaN Q becomes 1e-3.
double Alpha(double w0, float q) { return std::sin(w0) / (2.0 * Clamp(q, 1e-3f, 1e3f)); }

}  // namespace

BiquadCoefficients BiquadCoefficients::Peaking(float sample_rate, float centre,
                                               float bandwidth_octaves, float gain_db) {
  const double w0 = Omega(sample_rate, centre);
  // The square root of the linear gain (dB over 40), since the response at the centre is a
  // squared: +6 dB gives a of about 1.413.
  const double a = std::pow(10.0, Clamp(gain_db, -96.0f, 96.0f) / 40.0);
  const double bw = Clamp(bandwidth_octaves, 1e-3f, 8.0f);
  // Bandwidth between the -3 dB (mid-gain) points in octaves, pre-warped for the bilinear map.
  const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * bw * w0 / std::sin(w0));
  const double c = std::cos(w0);
  return Normalise({1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c,
                    1.0 - alpha / a});
}

BiquadCoefficients BiquadCoefficients::LowPass(float sample_rate, float cutoff, float q) {
  const double w0 = Omega(sample_rate, cutoff);
  const double alpha = Alpha(w0, q);
  const double c = std::cos(w0);
  // Unit gain at DC: the numerator sums to 2(1 - c) and the denominator to 2 - 2c.
  return Normalise({(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
}

BiquadCoefficients BiquadCoefficients::HighPass(float sample_rate, float cutoff, float q) {
  const double w0 = Omega(sample_rate, cutoff);
  const double alpha = Alpha(w0, q);
  const double c = std::cos(w0);
  // Unit gain at Nyquist: b0 - b1 + b2 and a0 - a1 + a2 both come to 2(1 + c).
  return Normalise(
      {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
}

BiquadCoefficients BiquadCoefficients::BandPass(float sample_rate, float centre, float q) {
  const double w0 = Omega(sample_rate, centre);
  const double alpha = Alpha(w0, q);
  const double c = std::cos(w0);
  // The zeros sit at DC and Nyquist, and the peak at the centre is 0 dB whatever the Q.
  return Normalise({alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
}

BiquadCoefficients BiquadCoefficients::AllPass(float sample_rate, float centre, float q) {
  const double w0 = Omega(sample_rate, centre);
  const double alpha = Alpha(w0, q);
  const double c = std::cos(w0);
  // The numerator is the denominator reversed, so the magnitude is 1 at every frequency and only
  // the phase turns.
  return Normalise({1.0 - alpha, -2.0 * c, 1.0 + alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha});
}

}  // namespace bassdsp
