// Each built module: named after its type GUID, exporting GetType, InitDLL and its
// whole plug-in class and nothing else, needing the host and audio libraries and
// no other module. Read with binutils off the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// One built module to check: the path of its file, the type GUID that file must be named after,
// and the plug-in class it must export. The class name also names each test instance below.
struct Module {
  const char* path;
  const char* guid;
  const char* class_name;
};

// Each row comes from modules.inc, and ModuleFile's tests run once for every row.
const Module kModules[] = {
#include "modules.inc"
};

// Runs `command` through the shell and returns its standard output split into lines, without their
// newlines. If popen fails, the result is empty. The tests then fail on what they do not find
// instead of stopping here.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[1024];
  std::string line;
  // A line longer than the 1024-byte buffer arrives in several fgets chunks. They build up in
  // `line` until a chunk ends in a newline, so no line is split.
  while (std::fgets(buffer, sizeof(buffer), pipe)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  ::pclose(pipe);
  return lines;
}

// Each class's stream operation and setters.
const std::map<std::string, std::vector<const char*>> kOwnMembers = {
    {"Oru_ReverbStream",
     {"SetStreamReverv(BassStream*)", "setGain(float)", "setMix(float)", "setTime(float)", "setHFRatio(float)"}},
    {"Oru_CompressorStream",
     {"SetStreamCompressor(BassStream*)", "setGain(float)", "setAttack(float)", "setRelease(float)",
      "setThresold(float)", "setRatio(float)", "setPredelay(float)"}},
    {"Oru_ChorusStream",
     {"SetStreamChorus(BassStream*)", "setMix(float)", "setDepth(float)", "setFeedback(float)", "setFrequency(float)",
      "setWaveform(unsigned long)", "setDelay(float)", "setPhase(unsigned long)"}},
    {"Oru_FlangerStream",
     {"SetStreamFlanger(BassStream*)", "setMix(float)", "setDepth(float)", "setFeedback(float)",
      "setFrequency(float)", "setWaveform(unsigned long)", "setDelay(float)", "setPhase(unsigned long)"}},
    {"Oru_EchoStream",
     {"SetStreamEcho(BassStream*)", "SetMix(float)", "SetFeedback(float)", "SetLeftDelay(float)",
      "SetRigthDelay(float)", "SetPanDelay(float)"}},
    {"Oru_GargleStream", {"SetStreamGargle(BassStream*)", "setRate(float)", "setWaveShape(float)"}},
    {"Oru_DistorsionStream",
     {"SetStreamDistorsion(BassStream*)", "setGain(float)", "setEdge(float)", "setCenterFreq(float)",
      "setBandwith(float)", "setLowPassCut(float)"}},
    {"Oru_channelParamEQ",
     {"SetStreamParamEQ(BassStream*)", "setCenter(float)", "setBandWidth(float)", "setGain(float)"}},
    {"Oru_EAXStream", {"SetEaxEffect(BassStream*)", "setEffect(float)"}},
};

// The fixture has no state of its own; each test reads its Module from GetParam().
class ModuleFile : public ::testing::TestWithParam<Module> {};

// The file name must be the GUID plus the host's module suffix, in the build's plug-in folder. The
// SONAME and the descriptor's own type must agree with that name.
TEST_P(ModuleFile, IsNamedAfterItsTypeGuid) {
  const Module& m = GetParam();
  const std::string file = std::string(m.guid) + vorlix::ModuleSuffix();
  EXPECT_EQ(file, std::filesystem::path(m.path).filename().string());
  EXPECT_EQ(std::filesystem::path(VORLIX_PLUGIN_DIR), std::filesystem::path(m.path).parent_path());

  // Each SONAME line found overwrites the result, so the last one decides. If readelf prints none,
  // the flag stays false and the check fails.
  bool soname = false;
  for (const std::string& line : Lines("readelf -d '" + std::string(m.path) + "'"))
    if (line.find("(SONAME)") != std::string::npos) soname = line.find("[" + file + "]") != std::string::npos;
  EXPECT_TRUE(soname) << "SONAME is not " << file;

  // The descriptor agrees with the file name.
  EXPECT_EQ(std::string(m.guid), vorlix::FormatGuid(harness::Module(m.guid).GetType()->type));
}

// Gathers every library named in a NEEDED entry of the dynamic section into a set, so a library
// listed twice counts once.
TEST_P(ModuleFile, NeedsTheHostAndAudioLibrariesAndNoOtherModule) {
  const Module& m = GetParam();
  std::set<std::string> needed;
  // " 0x... (NEEDED)   Shared library: [libbass.so]"
  for (const std::string& line : Lines("readelf -d '" + std::string(m.path) + "'")) {
    const std::size_t tag = line.find("(NEEDED)");
    if (tag == std::string::npos) continue;
    // The last bracket pair on the line is taken, so "[libbass.so]" gives "libbass.so". A pair
    // that does not come after the tag, or is not closed, is skipped.
    const std::size_t open = line.rfind('[');
    const std::size_t close = line.rfind(']');
    if (open == std::string::npos || open < tag || close == std::string::npos || close < open) continue;
    needed.insert(line.substr(open + 1, close - open - 1));
  }
  EXPECT_TRUE(needed.count("libVorlix.so"));
  EXPECT_TRUE(needed.count("libbass.so"));
  // A needed library whose first 36 characters parse as a GUID is taken to be another plug-in
  // module. A shorter name is passed to ParseGuid whole.
  for (const std::string& library : needed)
    EXPECT_FALSE(vorlix::ParseGuid(library.substr(0, 36)).has_value()) << "needs another module: " << library;
}

// Compares the set of defined dynamic symbols, demangled, with a list built from the class name.
// The two must match exactly, in both directions.
TEST_P(ModuleFile, ExportsExactlyTheTwoFunctionsAndTheWholeClass) {
  const Module& m = GetParam();
  const std::string cls = m.class_name;
  std::set<std::string> exported;
  for (const std::string& line : Lines("nm -D -C --defined-only '" + std::string(m.path) + "'")) {
    // "<address> <kind> <name>"
    const std::size_t second_space = line.find(' ', line.find(' ') + 1);
    // A line with fewer than two spaces has no name field and is skipped.
    if (second_space == std::string::npos) continue;
    exported.insert(line.substr(second_space + 1));
  }
  // The two functions, the class's data, the frame's members, then (below) the
  // plug-in's own, by the names and parameter types the host's users know.
  std::set<std::string> expected = {
      "GetType",
      "InitDLL",
      "vtable for " + cls,
      "typeinfo for " + cls,
      "typeinfo name for " + cls,
      cls + "::" + cls + "()",
      cls + "::" + cls + "(" + cls + " const&)",
      cls + "::operator=(" + cls + " const&)",
      cls + "::~" + cls + "()",
      cls + "::CallChannel()",
      cls + "::DoDependencyInit(Krn_List*)",
      cls + "::SaveChannel(KrnFileSaver&)",
      cls + "::LoadChannel(KrnFileLoader&, Krn_ChannelGroup*)",
      cls + "::hasChanged()",
      cls + "::RefreshParms()",
  };
  const auto own = kOwnMembers.find(cls);
  // A class missing from kOwnMembers stops the test here. Otherwise it would be checked against
  // the frame's members alone, and its own exports would be reported as extra.
  ASSERT_NE(kOwnMembers.end(), own) << "no list of members for " << cls;
  for (const char* member : own->second) expected.insert(cls + "::" + member);

  // The first loop catches a missing export, and the second catches anything exported beyond the
  // list.
  for (const std::string& name : expected) EXPECT_TRUE(exported.count(name)) << "missing " << name;
  for (const std::string& name : exported) EXPECT_TRUE(expected.count(name)) << "exports " << name;
}

// Instances are named by class, for example
// Built/ModuleFile.IsNamedAfterItsTypeGuid/Oru_ReverbStream. Each class name must therefore be
// unique among the rows.
INSTANTIATE_TEST_SUITE_P(Built, ModuleFile, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& param) {
                           return std::string(param.param.class_name);
                         });

}  // namespace
