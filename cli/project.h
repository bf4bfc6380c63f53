// Project files: the chain, each effect's channel as its plug-in saves it, and the
// timed changes, in the host's tagged-block file.
//
//   "VFXP" 12 bytes   u32 layout version (1), u32 effect count, u32 change count
//   per effect, in chain order:
//     "VFXE" 36 bytes   the type GUID as text, "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
//     the blocks the channel's SaveChannel writes (the host's "KCHN" and one "KVAL"
//     per child value, then the plug-in's "XXXX" or "EAXE")
//   per change, in the order given:
//     "VFXT" 20 bytes   f64 seconds, u32 effect position, i32 child index, f32 value
//
// All numbers little-endian. A project is untrusted input: every count, GUID, index
// and time is checked before use, and modules load only from the plug-in folder.
#pragma once

#include <string>
#include <vector>

#include "effect_chain.h"
#include "plugin_folder.h"
#include "render.h"
#include "vorlix/file.h"

namespace cli {

struct Project {
  EffectChain chain;
  std::vector<TimedChange> changes;
};

// The project file's blocks, in memory: the children's values as they are now.
KrnFileSaver PrepareProject(Project& project);
class StagedFile;
// Writes prepared blocks into the staged `file`, which is put in place later.
void WriteProject(StagedFile& file, const KrnFileSaver& saver);
// Writes prepared blocks to `path` through a temporary file and a rename.
void WriteProject(const std::string& path, const KrnFileSaver& saver);
// Reads a project; fails with a message naming what is wrong.
Project LoadProject(const std::string& path, const PluginFolder& plugins);

}  // namespace cli
