// `vorlix-fx list`: every module in the plug-in folder, as the modules describe themselves.
#include <cstdio>

#include "commands.h"
#include "effect_chain.h"
#include "error.h"
#include "known_effects.h"
#include "plugin_folder.h"
#include "text.h"

namespace cli {

int RunList(Args& args) {
  std::string plugins = DefaultPluginFolder();
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("list", stdout), 0;
    if (args.Is("--plugins")) plugins = args.Value();
    else if (args.IsOption()) args.Unknown();
    else UsageFail("list: unexpected argument '" + args.Positional() + "'");
  }
  const PluginFolder folder(plugins);
  std::vector<std::string> errors;
  std::vector<LoadedModule> modules = folder.LoadAll(&errors);
  if (modules.empty() && errors.empty()) Fail("no plug-in modules in " + folder.Path());

  std::printf("%zu plug-in module(s) in %s\n", modules.size(), folder.Path().c_str());
  for (LoadedModule& module : modules) {
    const std::string name = ShortName(module.channel_name);
    const std::string guid = module.guid;
    const std::string channel_name = module.channel_name;
    ChainEffect effect(std::move(module));
    const KnownEffect* known = FindKnownEffect(channel_name);
    std::printf("\n%s  %s  (--fx %s)\n", guid.c_str(), channel_name.c_str(), name.c_str());
    for (int i = 0; i < effect.ChildCount(); ++i) {
      if (!effect.IsValueChild(i)) continue;
      const float value = effect.Get(i);
      std::string shown = FormatValue(value);
      if (known && known->environment_names && value >= kFirstEnvironment && value <= kLastEnvironment)
        shown += " (" + std::string(EnvironmentName(static_cast<int>(value))) + ")";
      std::printf("  %2d  %-36s default %s\n", i, ("\"" + effect.ChildText(i) + "\"").c_str(), shown.c_str());
    }
  }
  for (const std::string& error : errors) std::fprintf(stderr, "vorlix-fx: %s\n", error.c_str());
  return errors.empty() ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
