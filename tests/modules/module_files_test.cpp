// Each built module: named after its type GUID, exporting GetType, InitDLL and its
// whole plug-in class and nothing else, needing the host and audio libraries and
// no other module. Read with binutils off the files themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Module {
  const char* path;
  const char* guid;
  const char* class_name;
};

const Module kModules[] = {
#include "modules.inc"
};

std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[1024];
  std::string line;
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

class ModuleFile : public ::testing::TestWithParam<Module> {};

TEST_P(ModuleFile, IsNamedAfterItsTypeGuid) {
  const Module& m = GetParam();
  const std::string file = std::string(m.guid) + vorlix::ModuleSuffix();
  EXPECT_EQ(file, std::filesystem::path(m.path).filename().string());
  EXPECT_EQ(std::filesystem::path(VORLIX_PLUGIN_DIR), std::filesystem::path(m.path).parent_path());

  bool soname = false;
  for (const std::string& line : Lines("readelf -d '" + std::string(m.path) + "'"))
    if (line.find("(SONAME)") != std::string::npos) soname = line.find("[" + file + "]") != std::string::npos;
  EXPECT_TRUE(soname) << "SONAME is not " << file;

  // The descriptor agrees with the file name.
  EXPECT_EQ(std::string(m.guid), vorlix::FormatGuid(harness::Module(m.guid).GetType()->type));
}

TEST_P(ModuleFile, NeedsTheHostAndAudioLibrariesAndNoOtherModule) {
  const Module& m = GetParam();
  std::set<std::string> needed;
  const std::regex entry(R"(\(NEEDED\).*\[(.*)\])");
  for (const std::string& line : Lines("readelf -d '" + std::string(m.path) + "'")) {
    std::smatch match;
    if (std::regex_search(line, match, entry)) needed.insert(match[1]);
  }
  EXPECT_TRUE(needed.count("libVorlix.so"));
  EXPECT_TRUE(needed.count("libbass.so"));
  for (const std::string& library : needed)
    EXPECT_FALSE(vorlix::ParseGuid(library.substr(0, 36)).has_value()) << "needs another module: " << library;
}

TEST_P(ModuleFile, ExportsExactlyTheTwoFunctionsAndTheWholeClass) {
  const Module& m = GetParam();
  const std::string cls = m.class_name;
  std::set<std::string> exported;
  for (const std::string& line : Lines("nm -D -C --defined-only '" + std::string(m.path) + "'")) {
    // "<address> <kind> <name>"
    const std::size_t second_space = line.find(' ', line.find(' ') + 1);
    if (second_space == std::string::npos) continue;
    exported.insert(line.substr(second_space + 1));
  }
  for (const std::string& name : exported) {
    const bool allowed = name == "GetType" || name == "InitDLL" || name.rfind(cls + "::", 0) == 0 ||
                         name == "vtable for " + cls || name == "typeinfo for " + cls ||
                         name == "typeinfo name for " + cls;
    EXPECT_TRUE(allowed) << "exports " << name;
  }
  const std::vector<std::string> required = {
      "GetType",
      "InitDLL",
      "vtable for " + cls,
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
  for (const std::string& name : required) EXPECT_TRUE(exported.count(name)) << "missing " << name;
  // The stream operation takes the stream record.
  const bool has_stream_operation = std::any_of(exported.begin(), exported.end(), [&](const std::string& n) {
    return n.rfind(cls + "::Set", 0) == 0 && n.find("(BassStream*)") != std::string::npos;
  });
  EXPECT_TRUE(has_stream_operation);
}

INSTANTIATE_TEST_SUITE_P(Built, ModuleFile, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module>& param) {
                           return std::string(param.param.class_name);
                         });

}  // namespace
