// `vorlix-fx list`: every module in the plug-in folder, as the modules describe
// themselves, with what each setting really holds once installed.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "bass_fx_params.h"
#include "commands.h"
#include "effect_chain.h"
#include "error.h"
#include "known_effects.h"
#include "plugin_folder.h"
#include "render.h"
#include "text.h"

namespace cli {
namespace {

// What a child really holds: the range of values the effect keeps as given, and the
// value it starts at.
struct HeldRange {
  std::string text;  // "keeps 1..333 (below: refused)", or "" when the effect shows no record
  std::string start;
};

// A new instance of `module` installed on `stream` with its children at the host's
// values, or `child` at `value`; what the effect then holds. A new instance installs
// at its first stream operation whatever its values.
Installed Probe(const LoadedModule& module, HSTREAM stream, int child = -1, float value = 0.0f) {
  ChainEffect effect(module);
  if (child >= 0) effect.Set(child, value);
  BassStream record{};
  record.handle = stream;
  const Installed installed = effect.StreamOperation(record);
  for (const HFX fx : record.fx)
    if (fx) BASS_ChannelRemoveFX(stream, fx);
  return installed;
}

// A field is probed from both ends: a plug-in clamps a float into its own bounds,
// and the library takes them or, when a bound lies outside its own range, refuses
// the record, so that the values kept begin at the library's bound. An integer field
// keeps the library's range: the plug-ins map anything else onto it, or out of it
// and the record is refused.
HeldRange Describe(const LoadedModule& module, HSTREAM stream, const Installed& start, int child,
                   const bass_fx::FieldRange& field) {
  const auto index = static_cast<std::size_t>(child);
  HeldRange range;
  range.start = FormatValue(start.held[index]);
  constexpr float kHuge = std::numeric_limits<float>::max();
  const Installed low = Probe(module, stream, child, -kHuge);
  const Installed high = Probe(module, stream, child, kHuge);
  if (field.integer) {
    range.text = "keeps " + FormatValue(field.lo) + ".." + FormatValue(field.hi);
  } else {
    range.text = "keeps " + FormatValue(low.refused ? field.lo : low.held[index]) + ".." +
                 FormatValue(high.refused ? field.hi : high.held[index]);
  }
  if (low.refused && high.refused) range.text += " (beyond: refused)";
  else if (low.refused) range.text += " (below: refused)";
  else if (high.refused) range.text += " (above: refused)";
  return range;
}

}  // namespace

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

  // The effects are installed on a stream of silence, to read back what they hold.
  AudioLibrary library;
  StreamHandle stream(BASS_StreamCreate(44100, 2));
  if (!stream.get()) Fail("the audio library cannot make a stream (error " + std::to_string(BASS_ErrorGetCode()) + ")");

  std::printf("%zu plug-in module(s) in %s\n", modules.size(), folder.Path().c_str());
  std::printf("Each setting: index, key, display text, the values the effect keeps, its starting value.\n");
  for (LoadedModule& module : modules) {
    const std::string name = ShortName(module.channel_name);
    const std::string guid = module.guid;
    const std::string channel_name = module.channel_name;
    const ChainEffect effect(module);
    const KnownEffect* known = FindKnownEffect(channel_name);
    const Installed start = Probe(module, stream.get());
    // The record's fields, of the kind the plug-in installed; none for the EAX plug-in.
    const bass_fx::EffectParams* fields = start.fields ? bass_fx::Find(start.type) : nullptr;

    std::printf("\n%s  %s  (--fx %s)\n", guid.c_str(), channel_name.c_str(), name.c_str());
    for (int i = 0; i < effect.ChildCount(); ++i) {
      if (!effect.IsValueChild(i)) continue;
      HeldRange range;
      if (fields && static_cast<std::size_t>(i) < std::min(start.fields, fields->field_count)) {
        range = Describe(module, stream.get(), start, i, fields->ranges[static_cast<std::size_t>(i)]);
      } else {
        range.start = FormatValue(effect.Get(i));
        if (known && known->environment_names)
          range.text = "keeps " + std::to_string(kFirstEnvironment) + ".." + std::to_string(kLastEnvironment);
      }
      const float value = effect.Get(i);
      if (known && known->environment_names && value >= kFirstEnvironment && value <= kLastEnvironment)
        range.start += " (" + std::string(EnvironmentName(static_cast<int>(value))) + ")";
      const std::string text = "\"" + effect.ChildText(i) + "\"";
      const std::string held = range.text.empty() ? "starts at " + range.start : range.text + ", starts at " + range.start;
      std::printf("  %2d  %-12s %-36s %s\n", i, std::string(effect.ChildKey(i)).c_str(), text.c_str(), held.c_str());
    }
    if (known && known->environment_names) std::printf("%s", WrapList("environments: ", EnvironmentList(), 6).c_str());
  }
  for (const std::string& error : errors) std::fprintf(stderr, "vorlix-fx: %s\n", error.c_str());
  return errors.empty() ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
