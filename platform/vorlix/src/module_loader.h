// The system's module loader, as PluginModule uses it.
#pragma once

#include <string>

namespace vorlix::loader {

// Null on failure, with the system's reason in `why`. The module's own imports are
// looked for in its folder first.
void* Open(const std::string& path, std::string* why);
// The address of the export `name`, or null.
void (*Find(void* module, const char* name))();
void Close(void* module);

}  // namespace vorlix::loader
