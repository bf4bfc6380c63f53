// Loading plug-in modules with the POSIX dynamic loader.
#include <dlfcn.h>

#include "module_loader.h"
#include "vorlix/module.h"

namespace vorlix {

const char* ModuleSuffix() { return ".so"; }

namespace loader {

void* Open(const std::string& path, std::string* why) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = ::dlerror();
    *why = text ? text : "unknown error";
  }
  return handle;
}

void (*Find(void* module, const char* name))() {
  return reinterpret_cast<void (*)()>(::dlsym(module, name));
}

void Close(void* module) { ::dlclose(module); }

}  // namespace loader
}  // namespace vorlix
