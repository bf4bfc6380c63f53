// Projects: a chain saved and loaded again renders exactly what it rendered before.
#include <string>
#include <vector>

#include "fx_runner.h"

namespace fxtest {
namespace {

using ProjectTest = FxTest;

TEST_F(ProjectTest, LoadedProjectRendersBitForBitLikeTheChainItSaved) {
  WriteAudio(Path("in.wav"), Tones(22050, 2, 0.6));
  // Every plug-in, each with settings of its own, and changes during the render.
  const std::vector<std::string> chain = {
      "--fx", "reverb:mix=-6,time=1500,high=0.5",
      "--fx", "compressor:thres=-30,ratio=6,gain=6",
      "--fx", "chorus:mix=40,depth=30,wave=0,6=1",
      "--fx", "flanger:depth=80,phase=4",
      "--fx", "echo:mix=30,left=120,right=200,pan=1",
      "--fx", "gargle:rate=30,wave=1",
      "--fx", "distortion:gain=-20,edge=40",
      "--fx", "parameq:center=1000,gain=-10",
      "--fx", "eax:cave",
      "--at", "0.2", "reverb:time=500",
      "--at", "0.3", "echo:mix=60,feedback=10",
      "--at", "0.3", "eax:arena"};
  std::vector<std::string> direct = {"render", "in.wav", "direct.wav", "--save", "chain.vrlx"};
  direct.insert(direct.end(), chain.begin(), chain.end());
  FxOk(direct);
  std::vector<std::string> save = {"save", "saved.vrlx"};
  save.insert(save.end(), chain.begin(), chain.end());
  FxOk(save);
  EXPECT_EQ(ReadBytes(Path("saved.vrlx")), ReadBytes(Path("chain.vrlx")));

  FxOk({"render", "in.wav", "loaded.wav", "--project", "chain.vrlx"});
  const std::vector<unsigned char> rendered = ReadBytes(Path("direct.wav"));
  EXPECT_EQ(ReadBytes(Path("loaded.wav")), rendered);
  // The chain did something, so the equality above means something.
  EXPECT_NE(ReadAudio(Path("direct.wav")).samples, ReadAudio(Path("in.wav")).samples);
}

TEST_F(ProjectTest, ProjectRendersAnyInputAndTakesMoreChanges) {
  WriteAudio(Path("in.wav"), Tones(8000, 1, 0.4));
  FxOk({"save", "p.vrlx", "--fx", "reverb:time=800"});
  FxOk({"render", "in.wav", "a.wav", "--project", "p.vrlx", "--at", "0.1", "reverb:mix=-20"});
  FxOk({"render", "in.wav", "b.wav", "--fx", "reverb:time=800", "--at", "0.1", "reverb:mix=-20"});
  EXPECT_EQ(ReadBytes(Path("a.wav")), ReadBytes(Path("b.wav")));
}

}  // namespace
}  // namespace fxtest
