// The cost of a plug-in's stream operation as the host calls it: with nothing
// changed (the common case, every call) and with a change (remove and reinstall),
// beside the floor: the host calls the operation cannot avoid when nothing changed
// (each child fetched and read, and the flag asked), measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "harness.h"

namespace {

constexpr const char* kReverb = "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3";
constexpr int kReverbChildren = 4;

void NothingChanged(benchmark::State& state) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kReverb);
  harness::Settle(*channel, {0.0f, 0.0f, 1000.0f, 0.001f}, stream.record);
  for (auto _ : state) vorlix::CallStreamOperation(channel.get(), &stream.record);
}
BENCHMARK(NothingChanged);

// GetChild and GetValue for every child, then hasChanged through the virtual table.
void Floor(benchmark::State& state) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kReverb);
  harness::Settle(*channel, {0.0f, 0.0f, 1000.0f, 0.001f}, stream.record);
  for (auto _ : state) {
    for (int i = 0; i < kReverbChildren; ++i) {
      Krn_Channel* child = channel->GetChild(i);
      float value = child ? static_cast<Krn_ValueChannel*>(child)->GetValue() : 0.0f;
      benchmark::DoNotOptimize(value);
    }
    benchmark::DoNotOptimize(vorlix::CallHasChanged(channel.get()));
  }
}
BENCHMARK(Floor);

void OneChildChanged(benchmark::State& state) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kReverb);
  float gain = 0.0f;
  for (auto _ : state) {
    gain = gain == 0.0f ? -6.0f : 0.0f;
    channel->SetChildValue(0, gain);
    vorlix::CallStreamOperation(channel.get(), &stream.record);
  }
}
BENCHMARK(OneChildChanged);

// Prints as the console does, and keeps each benchmark's CPU time per iteration
// (steadier than wall time on a shared machine).
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) nanoseconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& ns = reporter.nanoseconds;
  if (ns.count("NothingChanged") && ns.count("Floor") && ns.at("Floor") > 0.0)
    std::printf("\nNothingChanged / Floor = %.2f\n", ns.at("NothingChanged") / ns.at("Floor"));
  benchmark::Shutdown();
  return 0;
}
