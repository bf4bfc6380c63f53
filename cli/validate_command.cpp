// `vorlix-fx validate`: the validator's checks on named modules or on every module of
// the plug-in folder, one line per check.
#include <charconv>
#include <cstdio>

#include "commands.h"
#include "error.h"
#include "plugin_folder.h"
#include "text.h"
#include "validate/validator.h"
#include "vorlix/guid.h"
#include "vorlix/module.h"

namespace cli {
namespace {

std::uint64_t ParseSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    UsageFail("validate: --seed takes a whole number from 0 to 18446744073709551615, not '" + text + "'");
  return seed;
}

int ParseStrictness(const std::string& text) {
  const std::optional<int> level = ParseIndex(text);
  if (!level || *level < validate::kMinStrictness || *level > validate::kMaxStrictness)
    UsageFail("validate: --strictness takes a level from 1 to 10, not '" + text + "'");
  return *level;
}

// A GUID names the plug-in folder's module of that type; anything else is a file.
std::string ModulePath(const std::string& folder, const std::string& named) {
  if (const auto guid = vorlix::ParseGuid(named)) return folder + "/" + vorlix::FormatGuid(*guid) + vorlix::ModuleSuffix();
  return named;
}

}  // namespace

int RunValidate(Args& args) {
  std::string plugins;
  validate::Options options;
  std::vector<std::string> named;
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("validate", stdout), 0;
    if (args.Is("--plugins")) plugins = args.Value();
    else if (args.Is("--strictness")) options.strictness = ParseStrictness(args.Value());
    else if (args.Is("--seed")) options.seed = ParseSeed(args.Value());
    else if (args.IsOption()) args.Unknown();
    else named.push_back(args.Positional());
  }
  if (plugins.empty()) plugins = DefaultPluginFolder();
  std::vector<std::string> paths;
  for (const std::string& module : named) paths.push_back(ModulePath(plugins, module));
  if (paths.empty()) {
    const PluginFolder folder(plugins);
    for (const std::string& guid : folder.Guids()) paths.push_back(ModulePath(plugins, guid));
    if (paths.empty()) Fail("no plug-in modules in " + folder.Path());
  }

  std::size_t failed = 0;
  for (const std::string& path : paths) {
    std::printf("%s\n", Printable(path).c_str());
    std::fflush(stdout);
    const validate::ModuleReport report = validate::ValidateModule(path, options, [](const validate::Verdict& v) {
      std::printf("  %-4s  %-17s %s\n", v.passed ? "pass" : "FAIL", v.check.c_str(), Printable(v.detail).c_str());
      std::fflush(stdout);
    });
    if (!report.Passed()) ++failed;
  }
  std::printf("%zu module(s) validated at strictness %d with seed %llu: %zu passed, %zu failed\n", paths.size(),
              options.strictness, static_cast<unsigned long long>(options.seed), paths.size() - failed, failed);
  return failed == 0 ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
