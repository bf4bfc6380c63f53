/*
 * Finds the plug-in modules in a folder and loads them on demand. A module file counts only when
 * its name is a canonical type GUID followed by the host's module suffix. Load is the one path
 * into the per-GUID cache; it fills the cache through LoadFresh, which also checks that the
 * module's descriptor names the same GUID. LoadAll and Find both go through Load, so each module
 * is loaded at most once per folder object, and a module that failed keeps failing with its first
 * message. ShortName and NamesChannel decide which typed names match a channel.
 */
#include "plugin_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "error.h"
#include "known_effects.h"
#include "text.h"
#include "vorlix/guid.h"

namespace cli {

PluginFolder::PluginFolder(std::string folder) : folder_(std::move(folder)) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) Fail("cannot read the plug-in folder " + folder_ + ": " + ec.message());
  const std::string suffix = vorlix::ModuleSuffix();
  // The error-code overloads keep filesystem errors from throwing std::filesystem_error; they are
  // reported through Fail with the folder's path instead.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) Fail("cannot read the plug-in folder " + folder_ + ": " + ec.message());
    const std::string name = it->path().filename().string();
    // The name must be strictly longer than the suffix, so a file named only the suffix has no
    // stem and is skipped.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const auto guid = vorlix::ParseGuid(stem);
    // Only the canonical upper-case spelling is a module name the host would build.
    if (guid && vorlix::FormatGuid(*guid) == stem) guids_.push_back(stem);
  }
  // Sorting makes Guids, the loading order of LoadAll and the search order of Find independent of
  // the order the directory lists its entries in.
  std::sort(guids_.begin(), guids_.end());
}

LoadedModule PluginFolder::Load(const std::string& guid) const {
  // The GUID is dereferenced unchecked, so the caller must pass a well-formed one. Canonicalising
  // makes every spelling that parses to the same GUID share one cache entry.
  const std::string canonical = vorlix::FormatGuid(*vorlix::ParseGuid(guid));
  // The entry is inserted only on the first lookup; `fresh` says whether this call must attempt
  // the load.
  auto [it, fresh] = loaded_.try_emplace(canonical);
  Loading& entry = it->second;
  if (fresh) {
    try {
      entry.module = LoadFresh(canonical);
    } catch (const Error& e) {
      entry.error = e.what();
    }
  }
  // A remembered failure is raised again on every later lookup, with the same message.
  if (!entry.error.empty()) Fail(entry.error);
  // The copy shares the loaded module with the cache entry through its shared_ptr.
  return entry.module;
}

LoadedModule PluginFolder::LoadFresh(const std::string& guid) const {
  std::string error;
  std::unique_ptr<vorlix::PluginModule> module = vorlix::PluginModule::Load(folder_, guid, &error);
  if (!module) Fail(error);
  const ChannelType* type = module->GetType();
  if (!type) Fail(module->Path() + ": GetType returned no descriptor");
  LoadedModule loaded;
  loaded.guid = guid;
  loaded.channel_name = FieldText(type->name);
  // The descriptor must name the GUID of its own file, so a module cannot answer under another
  // type's name.
  if (vorlix::FormatGuid(type->type) != loaded.guid)
    Fail(module->Path() + ": its descriptor names type " + vorlix::FormatGuid(type->type));
  loaded.module = std::move(module);
  return loaded;
}

std::vector<LoadedModule> PluginFolder::LoadAll(std::vector<std::string>* errors) const {
  std::vector<LoadedModule> modules;
  for (const std::string& guid : guids_) {
    try {
      modules.push_back(Load(guid));
    } catch (const Error& e) {
      if (errors) errors->push_back(e.what());
    }
  }
  // Ordered by channel name for listing, not in the GUID order the modules were loaded in.
  std::sort(modules.begin(), modules.end(),
            [](const LoadedModule& a, const LoadedModule& b) { return a.channel_name < b.channel_name; });
  return modules;
}

LoadedModule PluginFolder::Find(std::string_view effect) const {
  // Modules load one by one until one answers to the name: a module costs its
  // loading, so a single effect does not load the whole folder.
  for (const std::string& guid : guids_) {
    try {
      LoadedModule module = Load(guid);
      // The first match in GUID order wins, so if two modules answer to the same name, the lower
      // GUID is used.
      if (NamesChannel(effect, module.channel_name)) return module;
    } catch (const Error&) {
      // described below if nothing answers
    }
  }
  std::vector<std::string> errors;
  // Modules already tried are served from the cache, so this only loads what the search did not
  // reach.
  std::vector<LoadedModule> modules = LoadAll(&errors);
  std::string names;
  // For example, channels "Echo" and "ReverbStream" with no aliases give "echo, reverbstream"
  // reduced to "echo, reverb".
  for (const LoadedModule& m : modules) names += (names.empty() ? "" : ", ") + ShortName(m.channel_name);
  std::string message = "unknown effect '" + std::string(effect) + "'";
  message += names.empty() ? "; the plug-in folder " + folder_ + " holds no module" : "; there are: " + names;
  // Only the first failure's text is quoted, next to the total count of failures.
  if (!errors.empty()) message += " (" + std::to_string(errors.size()) + " module(s) failed to load: " + errors.front() + ")";
  UsageFail(message);
}

ChannelPtr CreateChannel(const LoadedModule& module) {
  ChannelPtr channel(module.module->Create());
  if (!channel) Fail(module.module->Path() + ": InitDLL returned no instance");
  return channel;
}

std::string ShortName(std::string_view channel_name) {
  // An alias from the known-effect table takes precedence over the derived name.
  if (const KnownEffect* known = FindKnownEffect(channel_name); known && !known->alias.empty())
    return std::string(known->alias);
  std::string name = Lower(channel_name);
  constexpr std::string_view kStream = "stream";
  // The test is strictly longer, so a channel named just "Stream" keeps the name "stream".
  // "ReverbStream" is lowered to "reverbstream" and cut to "reverb".
  if (name.size() > kStream.size() && name.ends_with(kStream)) name.resize(name.size() - kStream.size());
  return name;
}

bool NamesChannel(std::string_view typed, std::string_view channel_name) {
  if (EqualsNoCase(typed, channel_name) || EqualsNoCase(typed, ShortName(channel_name))) return true;
  constexpr std::string_view kStream = "Stream";
  // This accepts "Chorus" for "ChorusStream" even when ShortName returns an alias instead.
  if (channel_name.size() > kStream.size() && EqualsNoCase(channel_name.substr(channel_name.size() - kStream.size()), kStream))
    return EqualsNoCase(typed, channel_name.substr(0, channel_name.size() - kStream.size()));
  return false;
}

}  // namespace cli
