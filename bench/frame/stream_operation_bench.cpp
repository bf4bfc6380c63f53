// The cost of a plug-in's stream operation as the host calls it: with nothing
// changed (the common case, every call) and with a change (remove and reinstall).
#include <benchmark/benchmark.h>

#include "harness.h"

namespace {

constexpr const char* kReverb = "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3";

void NothingChanged(benchmark::State& state) {
  harness::Stream stream;
  harness::ChannelPtr channel = harness::Create(kReverb);
  harness::Settle(*channel, {0.0f, 0.0f, 1000.0f, 0.001f}, stream.record);
  for (auto _ : state) vorlix::CallStreamOperation(channel.get(), &stream.record);
}
BENCHMARK(NothingChanged);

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

}  // namespace
