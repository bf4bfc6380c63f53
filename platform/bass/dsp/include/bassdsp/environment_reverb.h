// The EAX environmental reverb: one shared reverb that every stream feeds by its EAX mix.
#pragma once

#include <cstddef>
#include <vector>

#include "bassdsp/reverb_network.h"

namespace bassdsp {

// Each Process call advances the reverb by `frames`. With several streams per block,
// either Feed each stream and Render once per block, or call Process once with the
// streams already summed; calling Process per stream would run the reverb's clock once
// per stream.
class EnvironmentReverb {
 public:
  // Allocates; `max_block_frames` bounds what Feed can gather before a Render.
  void Init(float sample_rate, int channels, size_t max_block_frames = 8192);
  void Reset();
  // volume 0..1; decay 0.1..20 s to fall 60 dB; damping 0..2 (0 highs decay quickest,
  // 1 all alike, 2 lows decay quickest).
  void SetParameters(float volume, float decay_seconds, float damping);

  // Adds the reverb of `input` (scaled by mix, 0..1) to `output`; both interleaved.
  void Process(const float* input, float mix, float* output, size_t frames);

  // Gathers `input` * mix into the shared bus (frames beyond max_block_frames are dropped).
  void Feed(const float* input, float mix, size_t frames);
  // Runs the reverb over the bus, adds it to `output` and empties the bus.
  void Render(float* output, size_t frames);

 private:
  // The reverb of `n` <= ReverbNetwork::kChunk mono samples `in` (overwritten) added to `output`.
  void Run(float* in, float* output, size_t n);

  float sample_rate_ = 44100.0f;
  int channels_ = 0;
  ReverbNetwork network_;
  std::vector<float> bus_;
  float volume_ = 0.0f;
};

}  // namespace bassdsp
