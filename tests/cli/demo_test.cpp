// `demo`: needs no input and writes one rendered file per plug-in.
#include <cmath>
#include <string>

#include "fx_runner.h"

namespace fxtest {
namespace {

using DemoTest = FxTest;

TEST_F(DemoTest, RendersTheTuneThroughEveryPluginIntoTheFolder) {
  const Result r = FxOk({"demo", "--out", "show", "--quiet"});
  const Audio dry = ReadAudio(Path("show/dry.wav"));
  EXPECT_EQ(dry.rate, 44100);
  EXPECT_EQ(dry.channels, 2);
  EXPECT_GT(dry.Frames(), 44100u * 3);
  for (const char* effect : {"reverb", "compressor", "chorus", "flanger", "echo", "gargle", "distortion", "parameq", "eax"}) {
    SCOPED_TRACE(effect);
    const std::string file = "show/" + std::string(effect) + ".wav";
    // One table row per effect: name first, file last.
    EXPECT_NE(r.out.find("\n" + std::string(effect) + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file + "\n"), std::string::npos) << r.out;
    const Audio wet = ReadAudio(Path(file));
    EXPECT_EQ(wet.rate, 44100);
    EXPECT_EQ(wet.channels, 2);
    EXPECT_EQ(wet.Frames(), dry.Frames());
    EXPECT_NE(wet.samples, dry.samples) << "the effect changed nothing";
  }
}

}  // namespace
}  // namespace fxtest
