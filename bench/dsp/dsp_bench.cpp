// Throughput of each effect and of the EAX reverb at 44.1 kHz stereo (the oversampled
// distortion and the reverb at 96 kHz too), in 512-frame blocks; items are frames.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bassdsp/environment_reverb.h"
#include "bassdsp/processor.h"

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

BENCHMARK_CAPTURE(BM_Effect, Chorus, bassdsp::kChorus);
BENCHMARK_CAPTURE(BM_Effect, Compressor, bassdsp::kCompressor);
BENCHMARK_CAPTURE(BM_Effect, Distortion, bassdsp::kDistortion);
BENCHMARK_CAPTURE(BM_Effect, Distortion96k, bassdsp::kDistortion, 96000.0f);
BENCHMARK_CAPTURE(BM_Effect, Echo, bassdsp::kEcho);
BENCHMARK_CAPTURE(BM_Effect, Flanger, bassdsp::kFlanger);
BENCHMARK_CAPTURE(BM_Effect, Gargle, bassdsp::kGargle);
BENCHMARK_CAPTURE(BM_Effect, ParamEq, bassdsp::kParamEq);
BENCHMARK_CAPTURE(BM_Effect, Reverb, bassdsp::kReverb);
BENCHMARK_CAPTURE(BM_Effect, Reverb96k, bassdsp::kReverb, 96000.0f);
BENCHMARK(BM_EnvironmentReverb);

}  // namespace
