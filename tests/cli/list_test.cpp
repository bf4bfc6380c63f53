// `list`: every module in the plug-in folder, described by the module itself.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "fx_runner.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;

// The texts and keys are parallel, with entry i of each naming child i. The loop below indexes
// keys by the texts' count, so keys must be at least as long as texts.
struct ExpectedModule {
  const char* guid;
  const char* channel_name;
  const char* fx_name;
  std::vector<const char*> texts;
  std::vector<const char*> keys;
};

// Looked up by GUID, so a built module that is missing here stops the test at the ASSERT below
// instead of being skipped.
const ExpectedModule kExpected[] = {
    {"5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3", "ReverbStream", "reverb",
     {"Gain (-96/0)Db", "Mix (-96/0)Db", "Time (0.001/3000)ms", "HighFrequecyRT Ratio (0.001/0.999)"},
     {"gain", "mix", "time", "hfratio"}},
    {"C7143B58-9E2D-4A06-8B71-2F5D06E4D3C1", "CompressorStream", "compressor",
     {"Gain (-60/60)dB", "Attack (0.001/500) ms", "Release (50/3000)dB", "Thresold (-60/0)", "Ratio(1/100)",
      "PreDelay(0/4)ms"},
     {"gain", "attack", "release", "threshold", "ratio", "predelay"}},
    {"E4812C6F-05BA-4D97-8C3E-1B6A9F7205D8", "ChorusStream", "chorus",
     {"Mix (0/100)", "Depth(0/100)", "Feedback (-99/99", "Frequency (0/10)", "Waveform (0=Triangle/1=Sinus)",
      "Delay (0/20) ms", "Delay (0/4)"},
     {"mix", "depth", "feedback", "frequency", "waveform", "delay", "phase"}},
    {"0F3C9D82-61E7-4E38-A4C0-93D25E7B18A6", "FlangerStream", "flanger",
     {"Mix (0/100)%", "Depth (0/100)%", "Feedback (-99/99)", "Frequency LFO (0/10)", "Waveform (0/1)",
      "Delay (0/4) ms", "Phase (0/4)"},
     {"mix", "depth", "feedback", "frequency", "waveform", "delay", "phase"}},
    {"D92E4718-A35C-4E01-97EA-30C0B3D2E47A", "EchoStream", "echo",
     {"Mix (0/100)", "Feedback (0/100)", "LeftDelay (1/2000)ms", "Rightdelay (1/2000)ms", "Pan delay (0/1)"},
     {"mix", "feedback", "left", "right", "pan"}},
    {"71B5E0A3-D846-4C2F-B590-6E03A8D1C7F4", "GargleStream", "gargle", {"Rate Hz (0/1000)", "Wave Shape (0/1)"}, {"rate", "shape"}},
    {"A85D2E16-F07C-4913-8E4A-C3B1960D72E5", "DistorsionStream", "distortion",
     {"Gain (-60/0)Db", "Edge (0/100)%", "CenterFrequency(100/8000)hz", "BandWith(100/8000)hz",
      "LowPass Cut(100/8000)hz"},
     {"gain", "edge", "center", "bandwidth", "lowpass"}},
    {"6C07F3B9-2D84-4A1E-BC65-0E9F71A348D2", "ParamEQStream", "parameq",
     {"Center Freq. (80-16000)", "BandWidth (1-36)", "Gain (-15/15)"}, {"center", "bandwidth", "gain"}},
    {"2A9F64D0-7C13-48E5-9F2B-D81C57A0E364", "EAXStream", "eax", {"EAX Effect"}, {"environment"}},
};

// One GUID string per module the build produced; the size of this array is the count that list
// must report.
const char* const kBuilt[] = {
#include "built_modules.inc"
};

using ListTest = FxTest;

TEST_F(ListTest, ShowsEveryBuiltModuleWithItsChildren) {
  const Result r = FxOk({"list"});
  // With nine GUIDs built, the output must contain "9 plug-in module(s)".
  EXPECT_NE(r.out.find(std::to_string(std::size(kBuilt)) + " plug-in module(s)"), std::string::npos) << r.out;
  for (const char* guid : kBuilt) {
    const ExpectedModule* expected = nullptr;
    for (const ExpectedModule& m : kExpected)
      if (std::string(m.guid) == guid) expected = &m;
    ASSERT_NE(expected, nullptr) << "a module this test does not know: " << guid;
    // Two spaces separate the GUID, the channel name and the parenthesised --fx name, as in the
    // reverb's GUID followed by "  ReverbStream  (--fx reverb)".
    const std::string header = std::string(guid) + "  " + expected->channel_name + "  (--fx " + expected->fx_name + ")";
    const std::size_t at = r.out.find(header);
    ASSERT_NE(at, std::string::npos) << header << "\n" << r.out;
    // The children follow their module's header, in index order.
    const std::size_t end = r.out.find("\n\n", at);
    // The block runs from the header to the first blank line, or to the end of the output when
    // none follows, so another module's child line cannot match this one.
    const std::string block = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::size_t from = 0;
    for (std::size_t i = 0; i < expected->texts.size(); ++i) {
      std::string key = expected->keys[i];
      // Keys are padded with spaces to twelve columns; "gain" gets eight trailing spaces.
      key.resize(12, ' ');
      // The index is right-aligned in four columns, as in "   0" or "  10". Child 0 of the reverb
      // gives "   0  gain", eight spaces, then a space and "\"Gain (-96/0)Db\"".
      const std::string line = (i < 10 ? "   " : "  ") + std::to_string(i) + "  " + key + " \"" + expected->texts[i] + "\"";
      // Each search starts where the previous child was found, so the children must appear in
      // index order.
      from = block.find(line, from);
      ASSERT_NE(from, std::string::npos) << line << "\n" << block;
    }
  }
}

// What the effect really keeps, read back from the library: the plug-in's own bounds
// where they differ from its display text, the library's where it refuses beyond them.
TEST_F(ListTest, ShowsTheValuesEachEffectReallyKeepsAndStartsAt) {
  const Result r = FxOk({"list"});
  // Each line is the quoted display text padded to a fixed column, then the range read back and
  // the starting value; the search needs this spacing exactly.
  const char* const lines[] = {
      R"x("LeftDelay (1/2000)ms"               keeps 1..333 (below: refused), starts at 333)x",
      R"x("Attack (0.001/500) ms"              keeps 0.01..500 (below: refused), starts at 10)x",
      R"x("Time (0.001/3000)ms"                keeps 0.001..3000 (below: refused), starts at 1000)x",
      R"x("Rate Hz (0/1000)"                   keeps 1..1000 (below: refused), starts at 20)x",
      R"x("Gain (-15/15)"                      keeps -15..15, starts at 0)x",
      R"x("Delay (0/4)"                        keeps 0..4, starts at 3)x",
      R"x("EAX Effect"                         keeps -1..25, starts at 0 (generic))x",
  };
  for (const char* line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Every EAX environment, by number and name.
  for (const char* environment : {"-1 none,", "0 generic,", "7 concerthall,", "11 carpetedhallway,", "25 psychotic\n"})
    EXPECT_NE(r.out.find(environment), std::string::npos) << environment;
}

TEST_F(ListTest, FindsModulesByFileNameInAnotherFolder) {
  // Only canonical "<GUID>.so" names are modules; a copy under its GUID is found
  // wherever the folder is, everything else is ignored.
  const fs::path plugins = Path("plugins");
  fs::create_directory(plugins);
  fs::copy_file(REVERB_MODULE, plugins / "5D0A7E21-3B9C-4F62-A1D4-70E8C2B915F3.so");
  // Only the uppercase GUID name is counted, so the lowercase copy, reverb.so and README.txt are
  // all left out.
  fs::copy_file(REVERB_MODULE, plugins / "5d0a7e21-3b9c-4f62-a1d4-70e8c2b915f3.so");
  fs::copy_file(REVERB_MODULE, plugins / "reverb.so");
  WriteBytes(plugins / "README.txt", {'h', 'i'});
  const Result r = FxOk({"list", "--plugins", plugins.string()});
  EXPECT_NE(r.out.find("1 plug-in module(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ReverbStream"), std::string::npos) << r.out;

  // A folder that does not exist is an error with status 1, not an empty list.
  const Result empty = Fx({"list", "--plugins", Path("nowhere").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("cannot read the plug-in folder"), std::string::npos) << empty.err;
}

TEST_F(ListTest, EveryCommandHasHelpWithExamples) {
  for (const char* command : {"list", "render", "save", "demo"}) {
    const Result r = FxOk({command, "--help"});
    // Each command's help must name it in its usage line and include examples.
    EXPECT_NE(r.out.find(std::string("Usage: vorlix-fx ") + command), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Examples:"), std::string::npos) << r.out;
  }
  const Result overview = FxOk({"--help"});
  EXPECT_NE(overview.out.find("vorlix-fx demo"), std::string::npos);
  // Render's help names every key and every environment.
  const Result render = FxOk({"render", "--help"});
  // The key table indents two spaces and pads each plug-in name to twelve columns: "echo" with
  // eight spaces, "eax" with nine.
  for (const char* text : {"  echo        mix, feedback, left, right, pan\n", "  eax         environment\n", "-1 none,",
                           "12 hallway,", "25 psychotic\n"})
    EXPECT_NE(render.out.find(text), std::string::npos) << text << "\n" << render.out;
}

TEST_F(ListTest, VersionIsOneLine) {
  const Result r = FxOk({"--version"});
  // rfind at position 0 is a starts-with check.
  EXPECT_EQ(r.out.rfind("vorlix-fx ", 0), 0u) << r.out;
  // There must be exactly one newline, so the output is one line that ends with a newline.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

}  // namespace
}  // namespace fxtest
