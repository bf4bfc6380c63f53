// A chain as the command line describes it: --fx effects with their settings,
// --at changes, or a --project to read the chain from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plugin_folder.h"
#include "project.h"

namespace cli {

struct ChainRequest {
  std::vector<std::string> fx;                             // "EFFECT[:KEY=VALUE,...]"
  std::vector<std::pair<std::string, std::string>> at;    // seconds, "EFFECT:KEY=VALUE,..."
  std::string project;                                     // read the chain from here instead of --fx
};

// The chain with its children set (host defaults, then the settings given), and the
// timed changes resolved to children. Usage errors name the argument at fault.
Project BuildProject(const ChainRequest& request, const PluginFolder& plugins);

}  // namespace cli
