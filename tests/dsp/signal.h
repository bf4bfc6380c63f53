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

// Rate of upward crossings of the signal's mean, in crossings per second.
double CrossingRate(const std::vector<float>& x, double rate);

}  // namespace dsptest
