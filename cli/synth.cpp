/*
 * Builds a stereo buffer of interleaved float samples, 5.5 seconds long, and adds each voice into
 * it through Mix. Bass, Pluck, Kick and HiHat each write one note at a start time given in
 * seconds. All voices draw from one Noise, so the order of the calls in SynthesizeDemo fixes the
 * result, and reordering them changes the sound. Normalizing the peak comes last, after every
 * voice is mixed.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace cli {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr double kBeat = 0.5;  // 120 beats a minute
constexpr double kMusicSeconds = 8 * kBeat;
constexpr double kTailSeconds = 1.5;

// A fixed-seed generator, so that the demo is the same on every machine.
class Noise {
 public:
  double Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    // Keeps the top 53 bits of the state and divides by 2^53 to get a value in [0, 1), then maps
    // that to [-1, 1).
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  }

 private:
  std::uint64_t state_ = 0x5eed;
};

// Note 69 gives 440 Hz, and each semitone multiplies by 2^(1/12). Note 60 gives about 261.6 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::size_t FrameAt(double seconds) { return static_cast<std::size_t>(seconds * kRate); }

void Mix(std::vector<float>& out, std::size_t frame, double left, double right) {
  // Frames past the buffer's end are dropped, so a note that starts near the end is cut off.
  if (2 * frame + 1 >= out.size()) return;
  out[2 * frame] += static_cast<float>(left);
  out[2 * frame + 1] += static_cast<float>(right);
}

// A plucked string (Karplus-Strong): a burst of noise circulating in a delay line
// one period long, averaged on each pass so that the high partials die first.
void Pluck(std::vector<float>& out, Noise& noise, double start, int note, double pan, double gain) {
  // For note 60, 44100 / 261.6 rounds to a delay line of 169 samples. The minimum of 2 keeps
  // `following` apart from `at`.
  const auto period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(kRate / Midi(note))));
  std::vector<double> line(period);
  for (double& s : line) s = noise.Next();
  const std::size_t first = FrameAt(start);
  const std::size_t length = FrameAt(1.2);
  // Equal-power panning: pan 0 sends everything left and pan 1 everything right. At pan 0.3 the
  // left gain is 0.891·gain and the right 0.454·gain.
  const double left = gain * std::cos(pan * std::numbers::pi / 2);
  const double right = gain * std::sin(pan * std::numbers::pi / 2);
  std::size_t at = 0;
  for (std::size_t n = 0; n < length; ++n) {
    const std::size_t following = (at + 1) % period;
    const double sample = line[at];
    // Averaging neighbours and scaling by 0.996 makes the loop lose energy on every pass, so the
    // note decays.
    line[at] = 0.996 * 0.5 * (line[at] + line[following]);
    at = following;
    Mix(out, first + n, sample * left, sample * right);
  }
}

void Bass(std::vector<float>& out, double start, double seconds, int note) {
  const double f = Midi(note);
  const std::size_t first = FrameAt(start);
  for (std::size_t n = 0, length = FrameAt(seconds); n < length; ++n) {
    const double t = static_cast<double>(n) / kRate;
    // After a 1-second bar the envelope is e^-2.5 ≈ 0.082, so the amplitude has fallen to about
    // 0.029.
    const double s = 0.35 * std::exp(-2.5 * t) * std::sin(2 * std::numbers::pi * f * t);
    Mix(out, first + n, s, s);
  }
}

// A kick: a sine falling from 150 to 50 Hz under a fast decay, with a 3 ms click.
void Kick(std::vector<float>& out, Noise& noise, double start) {
  const std::size_t first = FrameAt(start);
  double phase = 0.0;
  for (std::size_t n = 0, length = FrameAt(0.3); n < length; ++n) {
    const double t = static_cast<double>(n) / kRate;
    // Phase is summed from the instantaneous frequency, so the pitch glides without jumps. The
    // frequency is 150 Hz at t = 0 and about 50 Hz by 0.3 s.
    phase += 2 * std::numbers::pi * (50.0 + 100.0 * std::exp(-30.0 * t)) / kRate;
    double s = 0.8 * std::exp(-12.0 * t) * std::sin(phase);
    // The click is noise that fades linearly to zero over about 132 frames.
    if (t < 0.003) s += 0.5 * noise.Next() * (1.0 - t / 0.003);
    Mix(out, first + n, s, s);
  }
}

void HiHat(std::vector<float>& out, Noise& noise, double start) {
  const std::size_t first = FrameAt(start);
  double previous = 0.0;
  for (std::size_t n = 0, length = FrameAt(0.05); n < length; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double white = noise.Next();
    const double s = 0.15 * std::exp(-80.0 * t) * (white - previous);  // a crude high-pass
    previous = white;
    // The left channel is scaled by 0.6, so the hat sits to the right.
    Mix(out, first + n, 0.6 * s, s);
  }
}

}  // namespace

RenderedAudio SynthesizeDemo() {
  RenderedAudio audio;
  audio.rate = kRate;
  audio.channels = 2;
  audio.samples.assign(2 * FrameAt(kMusicSeconds + kTailSeconds), 0.0f);
  Noise noise;

  // C, A minor, F, G: a bar of two beats each, arpeggiated in eighths.
  const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
  const int bass[4] = {36, 33, 29, 31};
  const int pattern[4] = {0, 1, 2, 3};
  for (int bar = 0; bar < 4; ++bar) {
    // Each bar lasts one second, and its four plucks fall at 0, 0.25, 0.5 and 0.75 s into it.
    const double bar_start = bar * 2 * kBeat;
    Bass(audio.samples, bar_start, 2 * kBeat, bass[bar]);
    for (int step = 0; step < 4; ++step) {
      const int note = chords[bar][pattern[step]];
      const double pan = step % 2 == 0 ? 0.3 : 0.7;
      Pluck(audio.samples, noise, bar_start + step * kBeat / 2, note, pan, 0.3);
    }
  }
  // Kicks land at 0, 0.5, … 3.5 s, and hats at 0.25, 0.75, … 3.75 s.
  for (int beat = 0; beat < 8; ++beat) {
    Kick(audio.samples, noise, beat * kBeat);
    HiHat(audio.samples, noise, beat * kBeat + kBeat / 2);
  }

  float peak = 0.0f;
  for (float s : audio.samples) peak = std::max(peak, std::fabs(s));
  // A silent buffer is left as it is, which avoids a division by zero. For example, a peak of 1.6
  // gives a scale of 0.3125.
  if (peak > 0.0f) {
    const float scale = 0.5f / peak;  // -6 dBFS
    for (float& s : audio.samples) s *= scale;
  }
  return audio;
}

}  // namespace cli
