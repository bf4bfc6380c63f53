// Loading plug-in modules with the POSIX dynamic loader.
#include <dlfcn.h>

#include <new>

#include "vorlix/module.h"

namespace vorlix {

const char* ModuleSuffix() { return ".so"; }

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& folder, const std::string& guid,
                                                 std::string* error) {
  const std::optional<GUID> parsed = ParseGuid(guid);
  if (!parsed) {
    if (error) *error = "not a well-formed type GUID: \"" + guid + "\"";
    return nullptr;
  }
  std::unique_ptr<PluginModule> module(new PluginModule);
  module->path_ = folder + "/" + FormatGuid(*parsed) + ModuleSuffix();
  module->handle_ = ::dlopen(module->path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->handle_) {
    const char* why = ::dlerror();
    if (error) *error = "cannot load " + module->path_ + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  module->get_type_ = reinterpret_cast<GetTypeFn>(::dlsym(module->handle_, "GetType"));
  module->init_dll_ = reinterpret_cast<InitDllFn>(::dlsym(module->handle_, "InitDLL"));
  if (!module->get_type_ || !module->init_dll_) {
    if (error) *error = module->path_ + " does not export GetType and InitDLL";
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule() {
  if (handle_) ::dlclose(handle_);
}

Krn_Channel* PluginModule::Create() const {
  Krn_Channel* channel = init_dll_();
  if (!channel) return nullptr;
  channel->SetType(*get_type_());
  channel->CreateChildren();
  return channel;
}

}  // namespace vorlix
