/*
 * Parses command-line effect requests, wraps each loaded plug-in channel as a ChainEffect that
 * turns typed keys and values into child indices and floats, and checks what an installation
 * really left on the stream. ParseEffectRequest splits the text, Resolve turns its settings into
 * (child, value) pairs, and Set stores each while marking it in the given_ bitmask.
 * StreamOperation runs the plug-in, finds the slot whose handle changed and reads the library's
 * record back into an Installed, which InstallWarnings::Warn reports once per distinct difference.
 * EffectChain keeps the effects in order and refuses a second effect with the same GUID.
 */
#include "effect_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "bass_fx_params.h"
#include "error.h"
#include "known_effects.h"
#include "text.h"
#include "vorlix/module.h"

namespace cli {
namespace {

// The effect kinds by slot, to tell from the slot a plug-in filled which record the
// library holds there.
constexpr frame::EffectKind kKinds[] = {frame::kChorus, frame::kCompressor, frame::kDistortion, frame::kEcho,
                                        frame::kFlanger, frame::kGargle,    frame::kParamEq,    frame::kReverb};
// StreamOperation indexes kKinds with stream.fx positions, so both need one entry per slot in the
// same order.
static_assert(std::size(kKinds) == std::size(BassStream{}.fx));

// The mask has 32 bits; testing child < 32 first avoids a shift of 32 or more, which C++ leaves
// undefined, and reports such children as not given.
bool Given(std::uint32_t given, std::size_t child) { return child < 32 && (given >> child) & 1u; }

}  // namespace

// A refusal counts on its own, even when fields is 0 because no record was read back; otherwise
// only fields the user gave are compared, so a default the plug-in clamps is no difference.
bool Installed::Differs() const {
  if (refused) return true;
  for (std::size_t i = 0; i < fields; ++i)
    if (Given(given, i) && asked[i] != held[i]) return true;
  return false;
}

// Splits at the first ':' and then at each ','; each item splits at its first '=', so "a=b=c"
// gives key "a" and value "b=c". "echo:mix=40,left=250" yields effect "echo" with settings mix/40
// and left/250, and "eax:concerthall" one setting with an empty key. "echo:" or a trailing comma
// leaves an empty item and fails as an empty setting.
EffectRequest ParseEffectRequest(std::string_view text) {
  EffectRequest request;
  const std::size_t colon = text.find(':');
  request.effect = std::string(text.substr(0, colon));
  if (request.effect.empty()) UsageFail("'" + std::string(text) + "' names no effect (EFFECT[:KEY=VALUE,...])");
  // Without a colon the whole text is the effect name and there are no settings.
  if (colon == std::string_view::npos) return request;
  std::string_view rest = text.substr(colon + 1);
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const std::size_t equals = item.find('=');
    Setting setting;
    if (equals == std::string_view::npos) {
      setting.value = std::string(item);
    } else {
      setting.key = std::string(item.substr(0, equals));
      setting.value = std::string(item.substr(equals + 1));
      if (setting.key.empty())
        UsageFail("'" + std::string(text) + "': a setting has no key before '='");
    }
    if (setting.value.empty())
      UsageFail("'" + std::string(text) + "': " + (item.empty() ? "an empty setting" : "'" + std::string(item) + "' has no value"));
    request.settings.push_back(std::move(setting));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return request;
}

// The delegated constructor sees a null channel, so it sets reports_own_failures_ and returns with
// given_ at 0; only then is the channel created and loaded with the known defaults, none of which
// count as given.
ChainEffect::ChainEffect(LoadedModule module) : ChainEffect(std::move(module), nullptr) {
  channel_ = CreateChannel(module_);
  if (const KnownEffect* known = FindKnownEffect(Name())) {
    for (std::size_t i = 0; i < known->defaults.size(); ++i)
      channel_->SetChildValue(static_cast<int>(i), known->defaults[i]);
  }
}

ChainEffect::ChainEffect(LoadedModule module, ChannelPtr channel)
    : module_(std::move(module)), channel_(std::move(channel)) {
  const KnownEffect* known = FindKnownEffect(Name());
  reports_own_failures_ = known && known->reports_own_failures;
  // A project does not say which values a user gave: those other than the host's own are.
  if (!channel_) return;
  // For a project's channel, a value child counts as given when it differs from the known default,
  // or when the effect is unknown or the child lies beyond the defaults table; indices stop at 32,
  // the width of given_.
  for (int i = 0; i < ChildCount() && i < 32; ++i) {
    const bool host_value = known && static_cast<std::size_t>(i) < known->defaults.size() && Get(i) == known->defaults[i];
    if (IsValueChild(i) && !host_value) given_ |= 1u << i;
  }
}

// A child counts only when it is declared as a value channel and the channel really holds it, so
// declared children that were never created are skipped by ResolveKey and ChildList.
bool ChainEffect::IsValueChild(int index) const {
  const ChildCreation* record = channel_->DeclaredChild(index);
  return record && record->channel.type == vorlix::kValueChannelType && channel_->GetChild(index);
}

std::string ChainEffect::ChildText(int index) const {
  const ChildCreation* record = channel_->DeclaredChild(index);
  return record ? FieldText(record->displayText) : std::string();
}

std::string_view ChainEffect::ChildKey(int index) const {
  const KnownEffect* known = FindKnownEffect(Name());
  if (!known || index < 0 || static_cast<std::size_t>(index) >= known->keys.size()) return {};
  return known->keys[static_cast<std::size_t>(index)];
}

std::string ChainEffect::ChildName(int index) const {
  const std::string_view key = ChildKey(index);
  return key.empty() ? std::to_string(index) + " \"" + ChildText(index) + "\"" : std::string(key);
}

std::string ChainEffect::ChildList() const {
  std::string list;
  for (int i = 0; i < ChildCount(); ++i) {
    if (!IsValueChild(i)) continue;
    const std::string_view key = ChildKey(i);
    list += (list.empty() ? "" : ", ") + std::to_string(i) + (key.empty() ? "" : " " + std::string(key)) + " \"" +
            ChildText(i) + "\"";
  }
  return list.empty() ? "no settings" : list;
}

// Tries an empty key, then a numeric index, then names. An empty key works only when the effect
// has exactly one value child. The name search runs twice, first whole case-insensitive matches on
// keys and display texts, then prefixes, and stops after the first pass that finds anything, so
// "gain" picks the child keyed "gain" even when another child's text begins with it. A child
// matched by both key and text counts once.
int ChainEffect::ResolveKey(std::string_view key) const {
  if (key.empty()) {
    int only = -1, count = 0;
    for (int i = 0; i < ChildCount(); ++i)
      if (IsValueChild(i)) only = i, ++count;
    if (count == 1) return only;
    UsageFail("give each setting of " + Name() + " as KEY=VALUE; its children: " + ChildList());
  }
  if (const std::optional<int> index = ParseIndex(key)) {
    if (IsValueChild(*index)) return *index;
    UsageFail("unknown key '" + std::string(key) + "' of " + Name() + "; its children: " + ChildList());
  }
  std::vector<int> matches;
  for (const bool whole : {true, false}) {
    for (int i = 0; i < ChildCount(); ++i) {
      if (!IsValueChild(i)) continue;
      const std::string text = ChildText(i);
      for (const std::string_view name : {ChildKey(i), std::string_view(text)}) {
        if (name.empty()) continue;
        if (whole ? EqualsNoCase(name, key) : StartsWithNoCase(name, key)) {
          if (std::find(matches.begin(), matches.end(), i) == matches.end()) matches.push_back(i);
        }
      }
    }
    if (!matches.empty()) break;
  }
  // No match reports "unknown" and two or more "ambiguous", both listing the effect's value
  // children.
  if (matches.size() == 1) return matches.front();
  const std::string what = matches.empty() ? "unknown" : "ambiguous";
  UsageFail(what + " key '" + std::string(key) + "' of " + Name() + "; its children: " + ChildList());
}

// For the EAX effect a preset name is tried before a number, through EnvironmentNumber.
float ChainEffect::ParseValue(int child, std::string_view text) const {
  const KnownEffect* known = FindKnownEffect(Name());
  if (known && known->environment_names) {
    if (const std::optional<int> number = EnvironmentNumber(text)) return static_cast<float>(*number);
  }
  const std::optional<double> value = ParseNumber(text);
  // The plug-in truncates toward zero; anything that does not land on a preset is refused here.
  if (value && known && known->environment_names && !(*value > kFirstEnvironment - 1 && *value < kLastEnvironment + 1))
    UsageFail("EAX environment " + std::string(text) + " is outside -1..25");
  if (!value) {
    std::string message = "'" + std::string(text) + "' is not a number (for " + Name() + " \"" + ChildText(child) + "\")";
    if (known && known->environment_names)
      message += "; give -1..25 or an environment name such as concerthall";
    UsageFail(message);
  }
  // A double beyond the float range would become infinity when cast, so it is refused before
  // reaching the plug-in.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (*value > kMax || *value < -kMax)
    UsageFail("'" + std::string(text) + "' is too large (for " + Name() + " \"" + ChildText(child) + "\")");
  return static_cast<float>(*value);
}

// Repeats ParseValue's checks for values that were not typed; here non-finite values are refused
// outright, and the environment range binds only value children.
bool ChainEffect::Accepts(int child, double value) const {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!std::isfinite(value) || value > kMax || value < -kMax) return false;
  const KnownEffect* known = FindKnownEffect(Name());
  return !(known && known->environment_names && IsValueChild(child)) ||
         (value > kFirstEnvironment - 1 && value < kLastEnvironment + 1);
}

// Settings are handled in order; one that resolves to a child already resolved fails even when
// spelt differently, such as an index and a key. Every Error is rethrown with the context in front
// and its exit status kept.
std::vector<std::pair<int, float>> ChainEffect::Resolve(const std::vector<Setting>& settings,
                                                       const std::string& context) const {
  std::vector<std::pair<int, float>> resolved;
  for (const Setting& setting : settings) {
    try {
      const int child = ResolveKey(setting.key);
      for (const auto& [earlier, value] : resolved)
        if (earlier == child) UsageFail(ChildName(child) + " of " + ShortName(Name()) + " is given twice");
      resolved.emplace_back(child, ParseValue(child, setting.value));
    } catch (const Error& e) {
      throw Error(e.exit(), context + ": " + e.what());
    }
  }
  return resolved;
}

// Only children 0..31 can be marked; a higher child still gets its value but Warn and Differs
// never check it.
void ChainEffect::Set(int child, float value) {
  channel_->SetChildValue(child, value);
  if (child >= 0 && child < 32) given_ |= 1u << child;
}

// A child the channel does not hold reads as 0.
float ChainEffect::Get(int child) const {
  Krn_Channel* value = channel_->GetChild(child);
  return value ? static_cast<Krn_ValueChannel*>(value)->GetValue() : 0.0f;
}

Installed ChainEffect::StreamOperation(BassStream& stream) {
  Installed result;
  // The copy lets the slot search tell a new handle from one the stream already held.
  const BassStream before = stream;
  // A call that succeeds clears the thread's error code, so a code found afterwards
  // comes from the stream operation; the DirectX 8 plug-ins set the parameters last.
  BASS_CHANNELINFO info;
  BASS_ChannelGetInfo(stream.handle, &info);
  vorlix::CallStreamOperation(channel_.get(), &stream);
  // Read before the slot search, so an Installed that finds no new handle still carries the
  // refusal; effects that report their own failures are never flagged here.
  result.refused = !reports_own_failures_ && BASS_ErrorGetCode() == BASS_ERROR_ILLPARAM;

  // An installation puts a new handle into its kind's slot (handles are not reused).
  std::size_t slot = 0;
  while (slot < std::size(kKinds) && (stream.fx[slot] == 0 || stream.fx[slot] == before.fx[slot])) ++slot;
  // No changed slot means nothing was installed: fields stays 0 and only refused is returned.
  if (slot == std::size(kKinds)) return result;
  const bass_fx::EffectParams* fields = bass_fx::Find(kKinds[slot].type);
  unsigned char record[bass_fx::kMaxRecordSize];
  // Without a parameter table for the kind, or when the library cannot return the record, fields
  // likewise stays 0.
  if (!fields || !BASS_FXGetParameters(stream.fx[slot], record)) return result;
  // Each field is 4 bytes at offset 4*i; integer fields are read as unsigned 32-bit and converted,
  // float fields copied bit for bit so held compares exactly with asked. memcpy reads the byte
  // buffer without alignment or aliasing trouble.
  for (std::size_t i = 0; i < fields->field_count; ++i) {
    if (fields->ranges[i].integer) {
      std::uint32_t v;
      std::memcpy(&v, record + 4 * i, 4);
      result.held[i] = static_cast<float>(v);
    } else {
      std::memcpy(&result.held[i], record + 4 * i, 4);
    }
    // The DirectX 8 plug-ins fill their record in child order.
    result.asked[i] = Get(static_cast<int>(i));
  }
  result.fields = fields->field_count;
  result.type = kKinds[slot].type;
  // Copying given_ makes Warn and Differs judge the fields against the settings given up to this
  // installation.
  result.given = given_;
  return result;
}

void InstallWarnings::Warn(const ChainEffect& effect, const Installed& installed, double seconds) {
  // The time shows only above 0 s, so an installation at the start names just the effect.
  const std::string where = ShortName(effect.Name()) + (seconds > 0.0 ? " at " + FormatDouble(seconds) + " s" : "");
  const char* const refused = "the audio library refused the parameters, so the effect plays with the library's "
                              "default parameters";
  bool named = false;
  for (std::size_t i = 0; i < installed.fields; ++i) {
    if (!Given(installed.given, i) || installed.asked[i] == installed.held[i]) continue;
    // Set before the repeat check, so a refused record whose differing fields were all named at an
    // earlier installation prints nothing more.
    named = true;
    const Said said{&effect, static_cast<int>(i), installed.asked[i], installed.held[i], installed.refused};
    const auto same = [&](const Said& s) {
      return s.effect == said.effect && s.child == said.child && s.asked == said.asked && s.held == said.held &&
             s.refused == said.refused;
    };
    // A child given 500 and held at 333 at two installations gives one line; the effect is matched
    // by its address, and any change in asked, held or refusal prints again.
    if (std::any_of(said_.begin(), said_.end(), same)) continue;
    said_.push_back(said);
    const std::string line = where + ": " + effect.ChildName(said.child) + "=" + FormatValue(said.asked) +
                             " plays as " + FormatValue(said.held) +
                             (said.refused ? std::string(": ") + refused : ", the value the plug-in keeps (see vorlix-fx list)");
    std::fprintf(stderr, "vorlix-fx: warning: %s\n", line.c_str());
  }
  // A refusal that no given setting shows still gets its line.
  if (installed.refused && !named) std::fprintf(stderr, "vorlix-fx: warning: %s: %s\n", where.c_str(), refused);
}

// Effects are compared by GUID, not by name.
void EffectChain::Add(ChainEffect effect) {
  for (const ChainEffect& e : effects_)
    if (e.Guid() == effect.Guid())
      UsageFail(effect.Name() + " is in the chain twice; effects of one kind share a stream, give it once");
  effects_.push_back(std::move(effect));
}

// Returns the first effect NamesChannel accepts; otherwise fails with the chain's short names, or
// "empty".
std::size_t EffectChain::Find(std::string_view name) const {
  for (std::size_t i = 0; i < effects_.size(); ++i)
    if (NamesChannel(name, effects_[i].Name())) return i;
  std::string names;
  for (const ChainEffect& e : effects_) names += (names.empty() ? "" : ", ") + ShortName(e.Name());
  UsageFail("'" + std::string(name) + "' is not in the chain (" + (names.empty() ? "empty" : names) + ")");
}

}  // namespace cli
