// Test signals and measurements on rendered audio: tone levels, decay times, periodicity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bassdsp/processor.h"

namespace dsptest {

// Interleaved sine on every channel.
std::vector<float> Sine(double hz, double rate, size_t frames, float amplitude, int channels);
// Interleaved white noise in [-amplitude, amplitude], reproducible from `seed`.
std::vector<float> Noise(size_t frames, float amplitude, int channels, uint32_t seed);

// Runs `audio` through the processor in place, in blocks of `block` frames.
void Render(bassdsp::Processor& p, std::vector<float>& audio, int channels, size_t block = 256);

// One channel of an interleaved buffer.
std::vector<float> Channel(const std::vector<float>& audio, int channels, int channel);

// Amplitude of the `hz` component (Hann-windowed Goertzel).
double ToneAmplitude(const std::vector<float>& x, double hz, double rate);
double Rms(const std::vector<float>& x, size_t begin, size_t end);
double Db(double ratio);

// Reverberation time from Schroeder backward integration: the energy decay curve's slope
// fitted between -5 and -25 dB, extended to 60 dB.
double DecayTime(const std::vector<float>& impulse_response, double rate);

// The octave band around `centre_hz` of `x`: two band-pass sections, or above 5 kHz a
// 48 dB/octave high-pass at the band's lower edge (then a low-pass at its upper edge), steep
// enough that a slower decay below the band cannot leak into its decay curve.
std::vector<float> OctaveBand(std::vector<float> x, double rate, double centre_hz);

// Rate of upward crossings of the signal's mean, in crossings per second.
double CrossingRate(const std::vector<float>& x, double rate);

// Power spectrum of `x` under a 4-term Blackman-Harris window (sidelobes below -92 dB), zero
// padded to a power of two; bin i is at i * rate / (2 * (size() - 1)).
std::vector<double> PowerSpectrum(const std::vector<float>& x);

// Power of everything that is not a harmonic of `f0` (nor DC), relative to the power at f0,
// in dB: what a nonlinearity folded back from above the Nyquist frequency.
double AliasedDb(const std::vector<float>& x, double f0, double rate);

// Normalised echo density of an impulse response over a `window_seconds` sliding window: the
// share of samples farther than one standard deviation from zero, over the share that
// Gaussian noise would give. Returns the first time (seconds, window centre) it reaches
// `level`, or a negative value if it never does.
double EchoDensityTime(const std::vector<float>& h, double rate, double level,
                       double window_seconds = 0.02);

// Highest excess, in dB, of the power spectrum of `x` over its own local mean across
// `smooth_hz`, looked for between `lo_hz` and `hi_hz`: a lone mode ringing out of a dense
// tail stands out; noise stays within about 10 dB.
double SpectralPeakDb(const std::vector<float>& x, double rate, double lo_hz, double hi_hz,
                      double smooth_hz = 200.0);

}  // namespace dsptest
