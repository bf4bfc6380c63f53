// Loading plug-in modules with the Windows loader.
#include <windows.h>

#include "module_loader.h"
#include "vorlix/module.h"
#include "windows_error.h"

namespace vorlix {

const char* ModuleSuffix() { return ".dll"; }

namespace loader {

void* Open(const std::string& path, std::string* why) {
  // With the altered search path, Vorlix.dll and bass.dll are looked for beside the
  // module before the usual places; errors are returned, not shown in a dialog.
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD code = ::GetLastError();
  ::SetErrorMode(previous);
  if (!module) *why = WindowsErrorText(code);
  return module;
}

void (*Find(void* module, const char* name))() {
  return reinterpret_cast<void (*)()>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void Close(void* module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace loader
}  // namespace vorlix
