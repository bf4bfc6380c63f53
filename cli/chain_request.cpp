/*
 * Turns a command-line request into a Project: either the chain read from a project file, or one
 * ChainEffect per --fx with its settings resolved and applied in order. Each --at is then checked
 * for a time and settings, matched to an effect in the chain, and expanded into one timed change
 * per resolved child.
 */
#include "chain_request.h"

#include "error.h"
#include "text.h"

namespace cli {

Project BuildProject(const ChainRequest& request, const PluginFolder& plugins) {
  if (request.project.empty() && request.fx.empty())
    UsageFail("no effects: give at least one --fx EFFECT or a --project");
  if (!request.project.empty() && !request.fx.empty())
    UsageFail("give either --fx effects or a --project, not both");

  Project project;
  if (!request.project.empty()) {
    project = LoadProject(request.project, plugins);
  } else {
    for (const std::string& text : request.fx) {
      const EffectRequest fx = ParseEffectRequest(text);
      ChainEffect effect(plugins.Find(fx.effect));
      for (const auto& [child, value] : effect.Resolve(fx.settings, "--fx " + text)) effect.Set(child, value);
      project.chain.Add(std::move(effect));
    }
  }
  for (const auto& [time, text] : request.at) {
    const std::string context = "--at " + time + " " + text;
    const std::optional<double> seconds = ParseNumber(time);
    if (!seconds || *seconds < 0.0) UsageFail("--at " + time + ": the time is not a number of seconds >= 0");
    const EffectRequest change = ParseEffectRequest(text);
    if (change.settings.empty()) UsageFail(context + ": give EFFECT:KEY=VALUE");
    std::size_t position = 0;
    try {
      // Find's error is rethrown with the --at argument prefixed, keeping its exit status.
      position = project.chain.Find(change.effect);
    } catch (const Error& e) {
      throw Error(e.exit(), context + ": " + e.what());
    }
    for (const auto& [child, value] : project.chain[position].Resolve(change.settings, context))
      project.changes.push_back({*seconds, position, child, value, false});
  }
  return project;
}

}  // namespace cli
