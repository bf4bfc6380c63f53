// The chain of effects a render runs: each a channel made by its module, with the
// host's values in its parameter children, and the stream channel's part: calling
// each effect's stream operation with the stream's BassStream record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
  // Every value child as `0 "Gain (-96/0)Db", 1 "Mix (-96/0)Db"`.
  std::string ChildList() const;

  // A child index, or a case-insensitive prefix of exactly one child's display text
  // (a whole display text wins over longer ones it begins). Usage error otherwise.
  int ResolveKey(std::string_view key) const;
  // A finite number, or for the EAX environment a preset name. Usage error otherwise.
  float ParseValue(int child, std::string_view text) const;
  // Whether `value` is one the command line would give `child`: finite, within a
  // float, and for the EAX environment within -1..25. For values read from a project.
  bool Accepts(int child, double value) const;
  // Resolves and parses every setting; `context` starts each error message.
  std::vector<std::pair<int, float>> Resolve(const std::vector<Setting>& settings, const std::string& context) const;

  void Set(int child, float value) { channel_->SetChildValue(child, value); }
  float Get(int child) const;

  // Calls the plug-in's stream operation. True when the audio library refused the
  // parameters the plug-in installed: the DirectX 8 plug-ins keep quiet about that by
  // design, so the host asks the library; the asking allocates nothing.
  bool StreamOperation(BassStream& stream);

 private:
  LoadedModule module_;  // first, so that the channel is deleted before its module unloads
  ChannelPtr channel_;
  bool reports_own_failures_ = false;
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
