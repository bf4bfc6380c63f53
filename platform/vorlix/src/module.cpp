// Finding plug-in modules by type GUID and creating instances; the system loader's
// part is in module_posix.cpp or module_windows.cpp.
#include "vorlix/module.h"

#include "module_loader.h"

namespace vorlix {

// Parsing and then formatting the GUID means the module's file name is built from the canonical
// form, not from the caller's text.
std::unique_ptr<PluginModule> PluginModule::Load(const std::string& folder, const std::string& guid,
                                                 std::string* error) {
  const std::optional<GUID> parsed = ParseGuid(guid);
  if (!parsed) {
    if (error) *error = "not a well-formed type GUID: \"" + guid + "\"";
    return nullptr;
  }
  std::unique_ptr<PluginModule> module(new PluginModule);
  module->path_ = folder + "/" + FormatGuid(*parsed) + ModuleSuffix();
  std::string why;
  module->handle_ = loader::Open(module->path_, &why);
  if (!module->handle_) {
    if (error) *error = "cannot load " + module->path_ + ": " + why;
    return nullptr;
  }
  module->get_type_ = reinterpret_cast<GetTypeFn>(loader::Find(module->handle_, "GetType"));
  module->init_dll_ = reinterpret_cast<InitDllFn>(loader::Find(module->handle_, "InitDLL"));
  // Both exports are required. Returning null here destroys the module, which closes the handle.
  if (!module->get_type_ || !module->init_dll_) {
    if (error) *error = module->path_ + " does not export GetType and InitDLL";
    return nullptr;
  }
  return module;
}

PluginModule::~PluginModule() {
  if (handle_) loader::Close(handle_);
}

// A null result from the module's InitDLL is passed on as null; otherwise the channel gets the
// module's type and then its declared children.
Krn_Channel* PluginModule::Create() const {
  Krn_Channel* channel = init_dll_();
  if (!channel) return nullptr;
  channel->SetType(*get_type_());
  channel->CreateChildren();
  return channel;
}

}  // namespace vorlix
