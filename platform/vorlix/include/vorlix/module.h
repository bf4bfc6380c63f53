// Plug-in modules: found by type GUID in a plug-in folder, opened, and asked for
// their descriptor and new instances.
//
// Lifetime: a module stays loaded while its PluginModule lives; every channel it
// created must be deleted before that.
#pragma once

#include <memory>
#include <string>

#include "vorlix/channel_type.h"
#include "vorlix/export.h"
#include "vorlix/krn_channel.h"

struct BassStream;

namespace vorlix {

// The file name suffix of a module on this platform (".so", ".dll").
VORLIX_API const char* ModuleSuffix();

class VORLIX_API PluginModule {
 public:
  using GetTypeFn = ChannelType* (*)();
  using InitDllFn = Krn_Channel* (*)();

  // Loads "<folder>/<GUID><suffix>". `guid` must be a well-formed GUID; it is checked
  // before any path is built, and written upper-case in the path. Null on failure,
  // with the reason in `error`.
  static std::unique_ptr<PluginModule> Load(const std::string& folder, const std::string& guid,
                                            std::string* error);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  const std::string& Path() const { return path_; }
  ChannelType* GetType() const { return get_type_(); }
  // A new instance through InitDLL, given its type, its children created. Null when
  // InitDLL returns null.
  Krn_Channel* Create() const;

 private:
  PluginModule() = default;
  std::string path_;
  void* handle_ = nullptr;
  GetTypeFn get_type_ = nullptr;
  InitDllFn init_dll_ = nullptr;
};

// The two operations that every effect channel adds after the base's, called
// through the channel's virtual table: the host is built without any plug-in's
// header, and the position of these slots is the contract.
VORLIX_API bool CallHasChanged(Krn_Channel* channel);
VORLIX_API void CallStreamOperation(Krn_Channel* channel, BassStream* stream);

}  // namespace vorlix
