// Echo: an impulse returns at the set delays, each repeat scaled by the feedback, on alternating sides with pan delay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bass.h"
#include "bassdsp/echo.h"

namespace {

struct EchoCase {
  const char* name;
  int channels;
  BASS_DX8_ECHO params;
  float impulse_left, impulse_right;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class EchoImpulse : public ::testing::TestWithParam<EchoCase> {};

constexpr float kRate = 8000.0f;

// A delay below the accepted range is held at its lowest, 1 ms.
size_t Samples(float ms) { return static_cast<size_t>(std::lround(std::fmax(ms, 1.0f) * kRate / 1000.0f)); }

TEST_P(EchoImpulse, RepeatsLandOnTheSetDelays) {
  const EchoCase& c = GetParam();
  bassdsp::Echo echo;
  echo.Init(kRate, c.channels);
  echo.SetParameters(&c.params);
  const size_t frames = static_cast<size_t>(kRate);
  std::vector<float> audio(frames * c.channels, 0.0f);
  audio[0] = c.impulse_left;
  if (c.channels == 2) audio[1] = c.impulse_right;
  echo.Process(audio.data(), frames);

  // The expected output, built echo by echo.
  const float wet = c.params.fWetDryMix / 100.0f, feedback = c.params.fFeedback / 100.0f;
  const size_t delay[2] = {Samples(c.params.fLeftDelay), Samples(c.params.fRightDelay)};
  std::vector<float> expected(audio.size(), 0.0f);
  const float impulse[2] = {c.impulse_left, c.impulse_right};
  for (int source = 0; source < c.channels; ++source) {
    expected[source] += (1.0f - wet) * impulse[source];
    int side = source;
    size_t time = 0;
    float level = impulse[source];
    while (true) {
      time += delay[side];
      if (time >= frames) break;
      expected[time * c.channels + side] += wet * level;
      level *= feedback;
      if (c.params.lPanDelay && c.channels == 2) side = 1 - side;
    }
  }
  for (size_t i = 0; i < audio.size(); ++i) {
    ASSERT_NEAR(audio[i], expected[i], 1e-6f) << "frame " << i / c.channels << " channel " << i % c.channels;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoImpulse,
    ::testing::Values(
        EchoCase{"StereoDifferentDelays", 2, {100, 50, 100, 175, 0}, 1.0f, 1.0f},
        EchoCase{"HalfMixKeepsHalfDry", 2, {50, 80, 30, 30, 0}, 1.0f, -0.5f},
        EchoCase{"PingPongFromLeft", 2, {100, 60, 100, 40, 1}, 1.0f, 0.0f},
        EchoCase{"PingPongFromRight", 2, {100, 60, 100, 40, 1}, 0.0f, 1.0f},
        EchoCase{"Mono", 1, {100, 70, 125, 900, 1}, 1.0f, 0.0f},
        EchoCase{"NoFeedbackSingleRepeat", 2, {100, 0, 1, 2000, 0}, 1.0f, 1.0f},
        // Out of the accepted range: a zero delay is held at the lowest accepted.
        EchoCase{"ZeroDelayHeldAtTheLowestAccepted", 1, {100, 50, 0, 0, 0}, 1.0f, 0.0f}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
