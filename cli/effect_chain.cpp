#include "effect_chain.h"

#include <cmath>
#include <limits>

#include "error.h"
#include "known_effects.h"
#include "text.h"
#include "vorlix/module.h"

namespace cli {

EffectRequest ParseEffectRequest(std::string_view text) {
  EffectRequest request;
  const std::size_t colon = text.find(':');
  request.effect = std::string(text.substr(0, colon));
  if (request.effect.empty()) UsageFail("'" + std::string(text) + "' names no effect (EFFECT[:KEY=VALUE,...])");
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

ChainEffect::ChainEffect(LoadedModule module) : ChainEffect(std::move(module), nullptr) {
  channel_ = CreateChannel(module_);
  if (const KnownEffect* known = FindKnownEffect(Name())) {
    for (std::size_t i = 0; i < known->defaults.size(); ++i) Set(static_cast<int>(i), known->defaults[i]);
  }
}

ChainEffect::ChainEffect(LoadedModule module, ChannelPtr channel)
    : module_(std::move(module)), channel_(std::move(channel)) {
  const KnownEffect* known = FindKnownEffect(Name());
  reports_own_failures_ = known && known->reports_own_failures;
}

bool ChainEffect::IsValueChild(int index) const {
  const ChildCreation* record = channel_->DeclaredChild(index);
  return record && record->channel.type == vorlix::kValueChannelType && channel_->GetChild(index);
}

std::string ChainEffect::ChildText(int index) const {
  const ChildCreation* record = channel_->DeclaredChild(index);
  return record ? FieldText(record->displayText) : std::string();
}

std::string ChainEffect::ChildList() const {
  std::string list;
  for (int i = 0; i < ChildCount(); ++i) {
    if (!IsValueChild(i)) continue;
    list += (list.empty() ? "" : ", ") + std::to_string(i) + " \"" + ChildText(i) + "\"";
  }
  return list.empty() ? "no settings" : list;
}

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
  for (int i = 0; i < ChildCount(); ++i) {
    if (!IsValueChild(i)) continue;
    const std::string text = ChildText(i);
    if (EqualsNoCase(text, key)) return i;
    if (StartsWithNoCase(text, key)) matches.push_back(i);
  }
  if (matches.size() == 1) return matches.front();
  const std::string what = matches.empty() ? "unknown" : "ambiguous";
  UsageFail(what + " key '" + std::string(key) + "' of " + Name() + "; its children: " + ChildList());
}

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
  constexpr double kMax = std::numeric_limits<float>::max();
  if (*value > kMax || *value < -kMax)
    UsageFail("'" + std::string(text) + "' is too large (for " + Name() + " \"" + ChildText(child) + "\")");
  return static_cast<float>(*value);
}

bool ChainEffect::Accepts(int child, double value) const {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (!std::isfinite(value) || value > kMax || value < -kMax) return false;
  const KnownEffect* known = FindKnownEffect(Name());
  return !(known && known->environment_names && IsValueChild(child)) ||
         (value > kFirstEnvironment - 1 && value < kLastEnvironment + 1);
}

std::vector<std::pair<int, float>> ChainEffect::Resolve(const std::vector<Setting>& settings,
                                                       const std::string& context) const {
  std::vector<std::pair<int, float>> resolved;
  for (const Setting& setting : settings) {
    try {
      const int child = ResolveKey(setting.key);
      resolved.emplace_back(child, ParseValue(child, setting.value));
    } catch (const Error& e) {
      throw Error(e.exit(), context + ": " + e.what());
    }
  }
  return resolved;
}

float ChainEffect::Get(int child) const {
  Krn_Channel* value = channel_->GetChild(child);
  return value ? static_cast<Krn_ValueChannel*>(value)->GetValue() : 0.0f;
}

bool ChainEffect::StreamOperation(BassStream& stream) {
  // A call that succeeds clears the thread's error code, so a code found afterwards
  // comes from the stream operation; the DirectX 8 plug-ins set the parameters last.
  BASS_CHANNELINFO info;
  BASS_ChannelGetInfo(stream.handle, &info);
  vorlix::CallStreamOperation(channel_.get(), &stream);
  return !reports_own_failures_ && BASS_ErrorGetCode() == BASS_ERROR_ILLPARAM;
}

void EffectChain::Add(ChainEffect effect) {
  for (const ChainEffect& e : effects_)
    if (e.Guid() == effect.Guid())
      UsageFail(effect.Name() + " is in the chain twice; effects of one kind share a stream, give it once");
  effects_.push_back(std::move(effect));
}

std::size_t EffectChain::Find(std::string_view name) const {
  for (std::size_t i = 0; i < effects_.size(); ++i)
    if (NamesChannel(name, effects_[i].Name())) return i;
  std::string names;
  for (const ChainEffect& e : effects_) names += (names.empty() ? "" : ", ") + ShortName(e.Name());
  UsageFail("'" + std::string(name) + "' is not in the chain (" + (names.empty() ? "empty" : names) + ")");
}

}  // namespace cli
