// The chain of effects a render runs: each a channel made by its module, with the
// host's values in its parameter children, and the stream channel's part: calling
// each effect's stream operation with the stream's BassStream record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bass_fx_params.h"
#include "frame/bass_stream.h"
#include "plugin_folder.h"

namespace cli {

// "EFFECT[:KEY=VALUE,...]" as typed. A setting without "=" has an empty key: the
// value of an effect's only child ("eax:concerthall").
struct Setting {
  std::string key;
  std::string value;
};
struct EffectRequest {
  std::string effect;
  std::vector<Setting> settings;
};
EffectRequest ParseEffectRequest(std::string_view text);

// What an installation left on the stream, read back from the audio library next to
// what the children asked for. Fixed size: taking one allocates nothing.
struct Installed {
  bool refused = false;  // the library refused the record: the effect holds the library's defaults
  std::size_t fields = 0;                // record fields read back; 0 when no effect was found
  DWORD type = 0;                        // the effect type read back, when `fields` > 0
  std::uint32_t given = 0;               // bit i: child i holds a value given by the user
  std::array<float, bass_fx::kMaxFields> asked{};  // each child's value at the installation
  std::array<float, bass_fx::kMaxFields> held{};   // each record field as the library holds it
  // Whether the effect holds something other than a given value, or was refused.
  bool Differs() const;
};

class ChainEffect {
 public:
  // A new instance, its children at the host's values for this effect.
  explicit ChainEffect(LoadedModule module);
  // An instance made elsewhere (read from a project), taken as it is.
  ChainEffect(LoadedModule module, ChannelPtr channel);

  const std::string& Name() const { return module_.channel_name; }
  const std::string& Guid() const { return module_.guid; }
  Krn_Channel& Channel() { return *channel_; }

  int ChildCount() const { return channel_->DeclaredChildCount(); }
  bool IsValueChild(int index) const;
  std::string ChildText(int index) const;
  // The host's plain key of a child ("threshold"), or "" when it has none.
  std::string_view ChildKey(int index) const;
  // A child for messages: its key, or its index and display text without one.
  std::string ChildName(int index) const;
  // Every value child as `0 gain "Gain (-96/0)Db", 1 mix "Mix (-96/0)Db"`.
  std::string ChildList() const;

  // A child index; a child's plain key; a whole display text; or a case-insensitive
  // prefix of keys and display texts that all belong to one child. A whole key or
  // text wins over longer ones it begins. Usage error otherwise.
  int ResolveKey(std::string_view key) const;
  // A finite number, or for the EAX environment a preset name. Usage error otherwise.
  float ParseValue(int child, std::string_view text) const;
  // Whether `value` is one the command line would give `child`: finite, within a
  // float, and for the EAX environment within -1..25. For values read from a project.
  bool Accepts(int child, double value) const;
  // Resolves and parses every setting; `context` starts each error message, and a
  // child given twice is an error.
  std::vector<std::pair<int, float>> Resolve(const std::vector<Setting>& settings, const std::string& context) const;

  // Gives a child a value of the user's, which the host then checks the effect holds.
  void Set(int child, float value);
  float Get(int child) const;

  // Calls the plug-in's stream operation and reads back what it installed. The
  // DirectX 8 plug-ins clamp into their own bounds and keep quiet when the audio
  // library refuses their record, by design, so the host asks the library. Allocates
  // nothing, locks nothing.
  Installed StreamOperation(BassStream& stream);

 private:
  LoadedModule module_;  // first, so that the channel is deleted before its module unloads
  ChannelPtr channel_;
  bool reports_own_failures_ = false;
  std::uint32_t given_ = 0;  // bit i: child i was given a value by the user
};

// One warning line on standard error for each setting an installation does not hold
// as given: clamped by the plug-in, or refused with the whole record by the library.
// `seconds` is the installation's time; a setting that differs in the same way at
// several installations is named once.
class InstallWarnings {
 public:
  void Warn(const ChainEffect& effect, const Installed& installed, double seconds);

 private:
  struct Said {
    const ChainEffect* effect;
    int child;
    float asked;
    float held;
    bool refused;
  };
  std::vector<Said> said_;
};

class EffectChain {
 public:
  // Effects of one kind share the stream's slot, so a chain holds each type once.
  void Add(ChainEffect effect);
  std::size_t Size() const { return effects_.size(); }
  ChainEffect& operator[](std::size_t i) { return effects_[i]; }
  const ChainEffect& operator[](std::size_t i) const { return effects_[i]; }
  // The position of the effect `name` names; usage error when it is not in the chain.
  std::size_t Find(std::string_view name) const;

 private:
  std::vector<ChainEffect> effects_;
};

}  // namespace cli
