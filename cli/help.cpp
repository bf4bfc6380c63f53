/*
 * Supplies the program's help texts and two values fixed at build time, the default plug-in folder
 * and the version. The texts are constant raw strings; PrintHelp picks one by command name and,
 * for render, writes the keys of every known effect and the EAX environment list between the
 * option text and its examples, so those tables always follow the known-effects table. A build
 * that defines neither macro stops at the #error lines.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "commands.h"
#include "error.h"
#include "known_effects.h"
#include "plugin_folder.h"
#include "text.h"

#ifndef VORLIX_FX_PLUGIN_RELDIR
#error "VORLIX_FX_PLUGIN_RELDIR must name the default plug-in folder relative to the program's folder"
#endif
#ifndef VORLIX_FX_VERSION
#error "VORLIX_FX_VERSION must give the program's version"
#endif

namespace cli {

// Finds the program through the /proc/self/exe link, which Linux provides, so the folder is
// relative to the executable, not the current directory. lexically_normal folds ".." in the text
// without touching the filesystem: a program at /opt/v/bin/vorlix-fx with a relative folder
// "../lib/plugins" gives /opt/v/lib/plugins.
std::string DefaultPluginFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link is a work failure (exit 1), not a usage error; the message points to
  // --plugins, which lets a caller avoid this lookup.
  if (ec) Fail("cannot find the program's own folder (" + ec.message() + "); give --plugins DIR");
  return (program.parent_path() / VORLIX_FX_PLUGIN_RELDIR).lexically_normal().string();
}

// The build macro is the only source of the version, so it matches what the build was given.
const char* Version() { return VORLIX_FX_VERSION; }

namespace {

// Adjacent string literals join at compile time, so the macro's folder is spliced between the two
// raw strings; the macro must therefore expand to a string literal.
constexpr const char* kOverview = R"(vorlix-fx: run the Vorlix effect plug-ins on audio files.

Usage: vorlix-fx COMMAND [OPTIONS]

Commands:
  list     the plug-ins in the plug-in folder, with their settings
  render   render an audio file through a chain of effects
  save     write a chain of effects to a project file without rendering
  demo     render a synthesised tune through every plug-in
  validate check plug-in modules against the host's contract, at a strictness level
  help     this text, or `vorlix-fx help COMMAND`

Every command takes --plugins DIR (default: )" VORLIX_FX_PLUGIN_RELDIR R"( from the program's
folder) and --help. `vorlix-fx --version` prints the version.

Examples:
  vorlix-fx demo
  vorlix-fx list
  vorlix-fx render in.wav out.wav --fx echo:mix=40,left=250 --fx reverb:time=2000
)";

// Printed as it stands; unlike render's text, nothing is appended.
constexpr const char* kList = R"(Usage: vorlix-fx list [--plugins DIR]

Lists every plug-in module in the plug-in folder (files named TYPE-GUID.so): its type
GUID, its channel name, the name to give --fx, and each setting with its index, its
key, its display text, the values the effect really keeps and the value it starts
at. The modules are read and installed on a silent stream to find these: a plug-in
keeps values within its own bounds, which are not always those of its display text,
and the audio library refuses a record with a value outside its own range.

Examples:
  vorlix-fx list
  vorlix-fx list --plugins ~/my-plugins
)";

// Stops after the options: PrintHelp writes the generated key tables after it and kRenderExamples
// last, so examples stay at the end.
constexpr const char* kRender = R"(Usage: vorlix-fx render IN OUT (--fx EFFECT[:KEY=VALUE,...] ... | --project PROJECT)
                        [--at SECONDS EFFECT:KEY=VALUE[,...]] ... [--save PROJECT]
                        [--tail SECONDS] [--format f32|s16|s24] [--quiet] [--plugins DIR]

Decodes IN, runs it through the chain of effects and writes OUT with IN's sample rate
and channel count (mono or stereo: others cannot be rendered). OUT's extension picks
the file format: .wav, .flac, .aiff/.aif or .ogg. OUT and PROJECT are written in
full under temporary names, then renamed into place together: when either cannot be
written, neither is left behind. OUT may not be IN.

IN - reads standard input, OUT - writes WAV to standard output, once the render has
succeeded (both through temporary files in $TMPDIR). Warnings name every setting the
effect does not hold as given, and samples beyond full scale.

  --fx EFFECT[:KEY=VALUE,...]
        add an effect to the chain (repeat for more; they run in the order given).
        EFFECT is a channel name, any case, with or without "Stream": reverb,
        compressor, chorus, flanger, echo, gargle, distortion, parameq, eax.
        KEY is a setting's key (below), its index, or the start of a key or
        display text that fits only one setting (see `vorlix-fx list`); each
        setting at most once. A setting not given takes the host's default for the
        effect (the DirectX 8 defaults). A value the effect does not keep as given
        (clamped by the plug-in, or refused by the audio library) is named in a
        warning. The EAX environment is a number or a name (below;
        `eax:concerthall` gives it without a key).
  --at SECONDS EFFECT:KEY=VALUE[,...]
        change settings of an effect of the chain at that time; the effect is set
        up again from then on.
  --project PROJECT   take the chain (and its changes) from a project file
  --save PROJECT      also write the chain and its changes to a project file
  --tail SECONDS      go on for SECONDS of silence after IN ends, so that echoes and
                      reverberation ring out (default 0: OUT is as long as IN)
  --format f32|s16|s24
        sample format (default: IN's where the container holds it, else f32 for
        WAV and AIFF, s24 for FLAC; Ogg is Vorbis; float WAV is extensible WAV)
  --quiet             no progress bar (one is drawn on a terminal for renders
                      taking more than about a second)
)";

// The leading newline separates the examples from the environment list printed just before.
constexpr const char* kRenderExamples = R"(
Examples:
  vorlix-fx render song.wav echo.wav --fx echo:mix=40,feedback=30,left=250,right=333
  vorlix-fx render song.flac out.flac --fx compressor:threshold=-30,ratio=8 --fx reverb --format s16
  vorlix-fx render song.wav hall.wav --fx eax:concerthall --tail 3
  vorlix-fx render song.wav out.wav --fx echo --at 2.5 echo:mix=0 --save echo.vrlx
  vorlix-fx render other.wav out.ogg --project echo.vrlx
  sox song.flac -t wav - | vorlix-fx render - - --fx chorus -q | sox -t wav - out.mp3
)";

// Only the command's own usage; the options are explained once, in render's text.
constexpr const char* kSave = R"(Usage: vorlix-fx save PROJECT --fx EFFECT[:KEY=VALUE,...] ... [--at SECONDS EFFECT:KEY=VALUE]
                      [--plugins DIR]

Writes a chain of effects (and timed changes) to a project file, to be rendered later
with `vorlix-fx render IN OUT --project PROJECT`. The options mean what they mean
for render.

Examples:
  vorlix-fx save space.vrlx --fx chorus:mix=50,depth=40 --fx reverb:time=2500
  vorlix-fx render in.wav out.wav --project space.vrlx
)";

constexpr const char* kDemo = R"(Usage: vorlix-fx demo [--out DIR] [--format f32|s16|s24] [--quiet] [--plugins DIR]

Synthesises a few seconds of music (plucked chords, bass, drums; stereo, 44.1 kHz),
renders it through each of the nine plug-ins with settings you can hear, writes
DIR/dry.wav and one DIR/<effect>.wav per plug-in (default DIR: ./vorlix-demo,
default format s16), and prints a table of each effect's settings and its peak and
RMS levels in and out, in dBFS.

Examples:
  vorlix-fx demo
  vorlix-fx demo --out /tmp/fx --format f32
)";

}  // namespace

// An empty command or "help" gives the overview; any other command without a text returns false
// and prints nothing, leaving the caller to report it.
bool PrintHelp(std::string_view command, std::FILE* to) {
  const char* text = command.empty() || command == "help" ? kOverview
                     : command == "list"                  ? kList
                     : command == "render"                ? kRender
                     : command == "save"                  ? kSave
                     : command == "demo"                  ? kDemo
                                                          : nullptr;
  if (!text) return false;
  std::fputs(text, to);
  // A pointer comparison, which holds because text was set from kRender itself.
  if (text == kRender) {
    std::fputs("\nKeys of each effect's settings, in index order:\n", to);
    for (const KnownEffect& effect : KnownEffects()) {
      // The keys are copied into strings because WrapList takes a vector of std::string.
      std::vector<std::string> keys(effect.keys.begin(), effect.keys.end());
      std::string lead = ShortName(effect.channel_name);
      // Pads each short name to 12 characters, or to its length plus one when longer, so key lists
      // start in one column with at least one space after the name: a 6-character name gets 6
      // spaces, a 12-character one gets 1.
      lead.resize(std::max<std::size_t>(lead.size() + 1, 12), ' ');
      std::fputs(WrapList(lead, keys, 2).c_str(), to);
    }
    // EnvironmentList gives one "number name" entry per preset, in number order.
    std::fputs(("\n" + WrapList("EAX environments: ", EnvironmentList(), 0)).c_str(), to);
    std::fputs(kRenderExamples, to);
  }
  return true;
}

}  // namespace cli
