// Automation: a child changes every 32 frames while noise, then silence, plays through
// the effect; every stream operation and every sample is judged as in the fuzz, and
// pulling the blocks allocates nothing.
#include <algorithm>

#include "alloc_hooks.h"
#include "audio.h"
#include "checks.h"
#include "trial.h"

namespace validate {
namespace {

constexpr DWORD kRate = 44100;
constexpr DWORD kChannels = 2;
// At 44100 Hz a change every 32 frames is roughly 1378 changes per second of audio.
constexpr DWORD kChangeFrames = 32;

}  // namespace

std::string CheckAutomation(Context& context) {
  const Subject& subject = context.subject;
  // At kMaxStrictness or above, 4 s of noise; otherwise 2 s. For 2 s that is 2 * 44100 * 2 =
  // 176400 interleaved floats.
  const DWORD seconds = context.options.strictness >= kMaxStrictness ? 4 : 2;
  std::vector<float> noise(std::size_t{seconds} * kRate * kChannels);
  std::uniform_real_distribution<float> sample(-kNoisePeak, kNoisePeak);
  for (float& x : noise) x = sample(context.random);
  Stream stream(noise, kRate, kChannels);
  // A tail of kRate / 2 frames, which the summary reports as 0.5 s of silence after the noise.
  BASS_StreamSetTail(stream.handle(), kRate / 2);

  Channel channel = subject.Create();
  std::vector<float> block(std::size_t{kChangeFrames} * kChannels);
  std::size_t pull_allocations = 0, changes = 0;
  double slowest = 0.0;
  // The loop has no bound of its own. It ends only when a pull returns 0 frames, and that last
  // pass still counts as a change.
  for (std::uint64_t frame = 0;; frame += kChangeFrames, ++changes) {
    std::string trial = "at frame " + std::to_string(frame);
    if (subject.ChildCount() > 0) {
      // Children are changed round-robin by the change count. With 3 children the order is 0, 1,
      // 2, 0, and so on.
      const int child = static_cast<int>(changes % static_cast<std::size_t>(subject.ChildCount()));
      const float value = RandomAround(subject.Range(child), context.random);
      channel->SetChildValue(child, value);
      trial += ", " + subject.ChildName(child) + " = " + Show(value);
    }
    // The stream operation runs before each pull, so every change reaches the effect ahead of the
    // next 32 frames.
    const Observed observed = subject.StreamOperation(*channel, stream.record);
    slowest = std::max(slowest, observed.seconds);
    RequireSoundOperation(subject, observed, stream, trial);
    const std::size_t before = alloc_hooks::Allocations();
    const DWORD got = BASS_ChannelGetData(stream.handle(), block.data(), kChangeFrames);
    pull_allocations += alloc_hooks::Allocations() - before;
    Require(got != static_cast<DWORD>(-1), trial + ": the audio library could not pull a block");
    if (got == 0) break;
    const std::string problem = SampleProblem(block.data(), std::size_t{got} * kChannels);
    Require(problem.empty(), trial + ", " +
                                 (frame < noise.size() / kChannels ? "in the noise" : "in the silence after it") +
                                 ": " + problem);
  }
  // Any allocation across all pulls fails the check, not only a repeated one.
  Require(pull_allocations == 0,
          "pulling the blocks between the changes allocated " + std::to_string(pull_allocations) + " time(s)");
  return std::to_string(changes) + " changes over " + std::to_string(seconds) +
         " s of noise and 0.5 s of silence, clean; " + SlowestOperation(slowest) +
         "; no allocation while blocks were pulled";
}

}  // namespace validate
