// Throughput of each effect and of the EAX reverb at 44.1 kHz stereo (the oversampled
// distortion and the reverb at 96 kHz too), in 512-frame blocks, items being frames, and
// what a change of setting costs: a block with a glide, and a replacement's crossfade.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bass_fx_params.h"
#include "bassdsp/environment_reverb.h"
#include "bassdsp/processor.h"
#include "bassdsp/sample_guard.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr size_t kBlock = 512;

std::vector<float> NoiseBlock() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> block(2 * kBlock);
  for (float& s : block) s = dist(rng);
  return block;
}

void Report(benchmark::State& state, float rate = kRate) {
  const double frames = static_cast<double>(state.iterations()) * kBlock;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  // Seconds of audio per second of processing.
  state.counters["x_realtime"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);
}

void BM_Effect(benchmark::State& state, uint32_t type, float rate = kRate) {
  auto p = bassdsp::MakeProcessor(type);
  p->Init(rate, 2);
  const std::vector<float> input = NoiseBlock();
  std::vector<float> work(input.size());
  for (auto _ : state) {
    std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
    p->Process(work.data(), kBlock);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  Report(state, rate);
}

// The type's defaults, and the same with every float field a tenth of its range higher.
std::array<std::array<unsigned char, bass_fx::kMaxRecordSize>, 2> TwoSettings(uint32_t type) {
  const bass_fx::EffectParams& effect = *bass_fx::Find(type);
  auto settings = std::array{bass_fx::DefaultBytes(effect), bass_fx::DefaultBytes(effect)};
  for (size_t i = 0; i < effect.field_count; ++i) {
    const bass_fx::FieldRange& range = effect.ranges[i];
    if (range.integer) continue;
    const float moved = std::fmin(effect.defaults[i] + 0.1f * (range.hi - range.lo), range.hi);
    std::memcpy(settings[1].data() + 4 * i, &moved, 4);
  }
  return settings;
}

// One block in which the processor moves to the other setting (against BM_Effect's
// steady block, the difference is what a glide costs a running processor).
void BM_BlockWithGlide(benchmark::State& state, uint32_t type) {
  auto p = bassdsp::MakeProcessor(type);
  p->Init(kRate, 2);
  const auto settings = TwoSettings(type);
  const std::vector<float> input = NoiseBlock();
  std::vector<float> work(input.size());
  size_t turn = 0;
  for (auto _ : state) {
    p->SetParameters(settings[++turn % 2].data());
    std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
    p->Process(work.data(), kBlock);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}

// What the audio library does for each replacement: copy the running processor, give
// the copy the new setting, and play one block through both, crossfaded.
void BM_Replacement(benchmark::State& state, uint32_t type) {
  std::unique_ptr<bassdsp::Processor> p = bassdsp::MakeProcessor(type);
  p->Init(kRate, 2);
  const auto settings = TwoSettings(type);
  const std::vector<float> input = NoiseBlock();
  std::vector<float> work(input.size()), other(input.size());
  size_t turn = 0;
  for (auto _ : state) {
    std::unique_ptr<bassdsp::Processor> next = p->Clone();
    next->SetParameters(settings[++turn % 2].data());
    std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
    std::memcpy(other.data(), input.data(), input.size() * sizeof(float));
    p->Process(work.data(), kBlock);
    next->Process(other.data(), kBlock);
    for (size_t n = 0; n < kBlock; ++n) {
      const float g = bassdsp::SmoothStep(static_cast<float>(n) / (bassdsp::kGlideSeconds * kRate));
      work[2 * n] += g * (other[2 * n] - work[2 * n]);
      work[2 * n + 1] += g * (other[2 * n + 1] - work[2 * n + 1]);
    }
    p = std::move(next);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}

void BM_EnvironmentReverb(benchmark::State& state) {
  bassdsp::EnvironmentReverb eax;
  eax.Init(kRate, 2);
  eax.SetParameters(0.5f, 1.5f, 0.5f);
  const std::vector<float> input = NoiseBlock();
  std::vector<float> output(input.size(), 0.0f);
  for (auto _ : state) {
    eax.Process(input.data(), 0.5f, output.data(), kBlock);
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}

BENCHMARK(BM_EnvironmentReverb);

// What the audio library does to a stream's samples before its effects, on ordinary audio
// and on a block a quarter of which it takes out (NaN, infinities, 3e38, subnormals): with
// no branch per sample the two cost the same. A block's copy is timed in each, as in the
// effects' figures; BM_BlockCopy is that copy alone.
void BM_SampleGuard(benchmark::State& state, bool bad) {
  std::vector<float> input = NoiseBlock();
  if (bad) {
    constexpr std::array<float, 4> kBad = {std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(), -3e38f, 1e-40f};
    for (size_t i = 0; i < input.size(); i += 4) input[i] = kBad[(i / 4) % kBad.size()];
  }
  std::vector<float> work(input.size());
  for (auto _ : state) {
    std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
    const bassdsp::GuardedSamples found = bassdsp::GuardSamples(work.data(), work.size());
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK_CAPTURE(BM_SampleGuard, Audio, false);
BENCHMARK_CAPTURE(BM_SampleGuard, BadSamples, true);

void BM_BlockCopy(benchmark::State& state) {
  const std::vector<float> input = NoiseBlock();
  std::vector<float> work(input.size());
  for (auto _ : state) {
    std::memcpy(work.data(), input.data(), input.size() * sizeof(float));
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_BlockCopy);

#define EVERY_EFFECT(bm)                                   \
  BENCHMARK_CAPTURE(bm, Chorus, bassdsp::kChorus);         \
  BENCHMARK_CAPTURE(bm, Compressor, bassdsp::kCompressor); \
  BENCHMARK_CAPTURE(bm, Distortion, bassdsp::kDistortion); \
  BENCHMARK_CAPTURE(bm, Echo, bassdsp::kEcho);             \
  BENCHMARK_CAPTURE(bm, Flanger, bassdsp::kFlanger);       \
  BENCHMARK_CAPTURE(bm, Gargle, bassdsp::kGargle);         \
  BENCHMARK_CAPTURE(bm, ParamEq, bassdsp::kParamEq);       \
  BENCHMARK_CAPTURE(bm, Reverb, bassdsp::kReverb)
EVERY_EFFECT(BM_Effect);
BENCHMARK_CAPTURE(BM_Effect, Distortion96k, bassdsp::kDistortion, 96000.0f);
BENCHMARK_CAPTURE(BM_Effect, Reverb96k, bassdsp::kReverb, 96000.0f);
EVERY_EFFECT(BM_BlockWithGlide);
EVERY_EFFECT(BM_Replacement);

}  // namespace
