// What this host knows about the effects beyond what the modules tell it: the
// starting value it gives each parameter child (the DirectX 8 defaults of the
// effect), a plain key for each child, a friendlier name where the channel name is
// misspelt, and the EAX environment presets by name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct KnownEffect {
  std::string_view channel_name;     // as the module's GetType reports it
  std::string_view alias;            // the name shown and accepted for a misspelt channel name, or empty
  std::span<const float> defaults;   // the host's value for each child, by index
  std::span<const std::string_view> keys;  // a plain key for each child, by index
  bool environment_names = false;    // child values may be EAX preset names
  bool reports_own_failures = false; // says in words when the audio library refuses it
};

// The entry for a module's channel name (exact match), or null for a module this
// host has no defaults for; its children then start at 0.
const KnownEffect* FindKnownEffect(std::string_view channel_name);

// Every effect this host knows, in the order help shows them.
std::span<const KnownEffect> KnownEffects();

// EAX environments: -1 ("none") to 25 ("psychotic").
inline constexpr int kFirstEnvironment = -1;
inline constexpr int kLastEnvironment = 25;
std::optional<int> EnvironmentNumber(std::string_view name);  // case-insensitive
std::string_view EnvironmentName(int number);                 // "" outside -1..25
// Every environment as "NUMBER NAME", from "-1 none" to "25 psychotic".
std::vector<std::string> EnvironmentList();

}  // namespace cli
