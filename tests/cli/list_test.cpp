// `list`: every module in the plug-in folder, described by the module itself.
#include <filesystem>
#include <set>
#include <string>

#include "fx_runner.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

struct ExpectedModule {
  const char* guid;
  const char* channel_name;
  const char* fx_name;
  std::vector<const char*> texts;
};

const ExpectedModule kExpected[] = {
    {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3", "ReverbStream", "reverb",
     {"Gain (-96/0)Db", "Mix (-96/0)Db", "Time (0.001/3000)ms", "HighFrequecyRT Ratio (0.001/0.999)"}},
    {"C7143B58-9E2D-4A06-8B71-2F5D06E4D3C1", "CompressorStream", "compressor",
     {"Gain (-60/60)dB", "Attack (0.001/500) ms", "Release (50/3000)dB", "Thresold (-60/0)", "Ratio(1/100)",
      "PreDelay(0/4)ms"}},
    {"E4812C6F-05BA-4D97-8C3E-1B6A9F7205D8", "ChorusStream", "chorus",
     {"Mix (0/100)", "Depth(0/100)", "Feedback (-99/99", "Frequency (0/10)", "Waveform (0=Triangle/1=Sinus)",
      "Delay (0/20) ms", "Delay (0/4)"}},
    {"0F3C9D82-61E7-4E38-A4C0-93D25E7B18A6", "FlangerStream", "flanger",
     {"Mix (0/100)%", "Depth (0/100)%", "Feedback (-99/99)", "Frequency LFO (0/10)", "Waveform (0/1)",
      "Delay (0/4) ms", "Phase (0/4)"}},
    {"D92E4718-A35C-4E01-97EA-30C0B3D2E47A", "EchoStream", "echo",
     {"Mix (0/100)", "Feedback (0/100)", "LeftDelay (1/2000)ms", "Rightdelay (1/2000)ms", "Pan delay (0/1)"}},
    {"71B5E0A3-D846-4C2F-B590-6E03A8D1C7F4", "GargleStream", "gargle", {"Rate Hz (0/1000)", "Wave Shape (0/1)"}},
    {"A85D2E16-F07C-4913-8E4A-C3B1960D72E5", "DistorsionStream", "distortion",
     {"Gain (-60/0)Db", "Edge (0/100)%", "CenterFrequency(100/8000)hz", "BandWith(100/8000)hz",
      "LowPass Cut(100/8000)hz"}},
    {"6C07F3B9-2D84-4A1E-BC65-0E9F71A348D2", "ParamEQStream", "parameq",
     {"Center Freq. (80-16000)", "BandWidth (1-36)", "Gain (-15/15)"}},
    {"2A9F64D0-7C13-48E5-9F2B-D81C57A0E364", "EAXStream", "eax", {"EAX Effect"}},
};

const char* const kBuilt[] = {
#include "built_modules.inc"
};

using ListTest = FxTest;

TEST_F(ListTest, ShowsEveryBuiltModuleWithItsChildren) {
  const Result r = FxOk({"list"});
  EXPECT_NE(r.out.find(std::to_string(std::size(kBuilt)) + " plug-in module(s)"), std::string::npos) << r.out;
  for (const char* guid : kBuilt) {
    const ExpectedModule* expected = nullptr;
    for (const ExpectedModule& m : kExpected)
      if (std::string(m.guid) == guid) expected = &m;
    ASSERT_NE(expected, nullptr) << "a module this test does not know: " << guid;
    const std::string header = std::string(guid) + "  " + expected->channel_name + "  (--fx " + expected->fx_name + ")";
    const std::size_t at = r.out.find(header);
    ASSERT_NE(at, std::string::npos) << header << "\n" << r.out;
    // The children follow their module's header, in index order.
    const std::size_t end = r.out.find("\n\n", at);
    const std::string block = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t from = 0;
    for (std::size_t i = 0; i < expected->texts.size(); ++i) {
      const std::string line = (i < 10 ? "   " : "  ") + std::to_string(i) + "  \"" + expected->texts[i] + "\"";
      from = block.find(line, from);
      ASSERT_NE(from, std::string::npos) << line << "\n" << block;
    }
  }
}

TEST_F(ListTest, FindsModulesByFileNameInAnotherFolder) {
  // Only canonical "<GUID>.so" names are modules; a copy under its GUID is found
  // wherever the folder is, everything else is ignored.
  const fs::path plugins = Path("plugins");
  fs::create_directory(plugins);
  fs::copy_file(REVERB_MODULE, plugins / "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3.so");
  fs::copy_file(REVERB_MODULE, plugins / "5d0a7e21-3b9c-4f62-a1d4-70e8c2b915f3.so");
  fs::copy_file(REVERB_MODULE, plugins / "reverb.so");
  WriteBytes(plugins / "README.txt", {'h', 'i'});
  const Result r = FxOk({"list", "--plugins", plugins.string()});
  EXPECT_NE(r.out.find("1 plug-in module(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ReverbStream"), std::string::npos) << r.out;

  const Result empty = Fx({"list", "--plugins", Path("nowhere").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("cannot read the plug-in folder"), std::string::npos) << empty.err;
}

TEST_F(ListTest, EveryCommandHasHelpWithExamples) {
  for (const char* command : {"list", "render", "save", "demo"}) {
    const Result r = FxOk({command, "--help"});
    EXPECT_NE(r.out.find(std::string("Usage: vorlix-fx ") + command), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Examples:"), std::string::npos) << r.out;
  }
  const Result overview = FxOk({"--help"});
  EXPECT_NE(overview.out.find("vorlix-fx demo"), std::string::npos);
}

}  // namespace
}  // namespace fxtest
