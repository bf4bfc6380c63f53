// The plug-in folder: which modules it holds (files named "<type GUID><suffix>"),
// and each module loaded, with the channel name its descriptor reports.
//
// Modules are only ever loaded from this folder, by type GUID; the host library
// builds the path and refuses a malformed GUID.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vorlix/module.h"

namespace cli {

struct ChannelDeleter {
  void operator()(Krn_Channel* channel) const { delete channel; }  // the module's own deleting destructor
};
using ChannelPtr = std::unique_ptr<Krn_Channel, ChannelDeleter>;

struct LoadedModule {
  std::string guid;          // upper case, as in the file name
  std::string channel_name;  // from the module's GetType
  std::shared_ptr<const vorlix::PluginModule> module;
};

class PluginFolder {
 public:
  // Scans `folder`; fails when it cannot be read.
  explicit PluginFolder(std::string folder);

  const std::string& Path() const { return folder_; }
  // The type GUIDs of the module files in the folder, sorted.
  const std::vector<std::string>& Guids() const { return guids_; }

  // Every module of the folder; those that fail are described in `errors`. Sorted by
  // channel name.
  std::vector<LoadedModule> LoadAll(std::vector<std::string>* errors) const;
  // The module of `guid` (which must be well formed); fails with the reason. Each
  // module is loaded once per folder object, at its first lookup, and stays loaded
  // while a LoadedModule or the folder holds it; a failure is remembered too.
  LoadedModule Load(const std::string& guid) const;

  // The module whose channel name matches `effect`: case-insensitive, with or
  // without the "Stream" ending, or the host's alias. Fails as a usage error
  // listing the effects there are.
  LoadedModule Find(std::string_view effect) const;

 private:
  struct Loading {
    LoadedModule module;
    std::string error;  // empty when the module loaded
  };
  LoadedModule LoadFresh(const std::string& guid) const;

  std::string folder_;
  std::vector<std::string> guids_;
  mutable std::map<std::string, Loading> loaded_;  // by canonical GUID; one thread only
};

// A new instance of `module`, its children created.
ChannelPtr CreateChannel(const LoadedModule& module);

// The short name a user types for a channel name: "ReverbStream" -> "reverb".
std::string ShortName(std::string_view channel_name);
// Whether `typed` names the channel `channel_name`.
bool NamesChannel(std::string_view typed, std::string_view channel_name);

}  // namespace cli
