// The program's commands. Each returns the exit status, or throws cli::Error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "args.h"

namespace cli {

int RunList(Args& args);
int RunRender(Args& args);
int RunSave(Args& args);
int RunDemo(Args& args);
// The validator's command and its help; they are part of the program only (not of
// the library its readers are fuzzed through), as they need its counting allocator.
int RunValidate(Args& args);
void PrintValidateHelp(std::FILE* to);

// The help of `command` ("" for the overview); false for an unknown command.
bool PrintHelp(std::string_view command, std::FILE* to);

// The plug-in folder unless --plugins names another: found from the program's own
// place, so it is the same in the build tree and wherever the program is installed.
std::string DefaultPluginFolder();
// The program's version, "1.0.0".
const char* Version();

}  // namespace cli
