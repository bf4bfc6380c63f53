// `vorlix-fx render` and `vorlix-fx save`.
#include <cstdio>
#include <optional>

#include "audio_file.h"
#include "chain_request.h"
#include "commands.h"
#include "error.h"
#include "progress.h"
#include "render.h"

namespace cli {

namespace {

// The options render and save share; true when `args` is at one of them.
bool ChainOption(Args& args, ChainRequest& request, std::string& plugins) {
  if (args.Is("--fx")) {
    request.fx.push_back(args.Value());
  } else if (args.Is("--at")) {
    std::string seconds = args.Value();
    std::string change = args.Value();
    request.at.emplace_back(std::move(seconds), std::move(change));
  } else if (args.Is("--plugins")) {
    plugins = args.Value();
  } else {
    return false;
  }
  return true;
}

}  // namespace

int RunRender(Args& args) {
  ChainRequest request;
  std::string plugins = DefaultPluginFolder();
  std::string save;
  SampleFormat format = SampleFormat::kDefault;
  bool quiet = false;
  std::vector<std::string> positional;
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("render", stdout), 0;
    if (ChainOption(args, request, plugins)) continue;
    if (args.Is("--project")) request.project = args.Value();
    else if (args.Is("--save")) save = args.Value();
    else if (args.Is("--format")) format = ParseSampleFormat(args.Value());
    else if (args.Is("--quiet") || args.Is("-q")) args.NoValue(), quiet = true;
    else if (args.IsOption()) args.Unknown();
    else positional.push_back(args.Positional());
  }
  if (positional.size() != 2)
    UsageFail("render needs IN and OUT (vorlix-fx render IN OUT --fx EFFECT...; see vorlix-fx render --help)");
  const std::string& in = positional[0];
  const std::string& out = positional[1];
  const OutputFormat output = ChooseOutputFormat(out, format);

  AudioLibrary library;
  const PluginFolder folder(plugins);
  Project project = BuildProject(request, folder);
  StreamHandle stream(OpenInput(in));
  // Saved before rendering, while the children hold their starting values.
  std::optional<KrnFileSaver> saved;
  if (!save.empty()) saved = PrepareProject(project);
  // The bar runs over rendering and then writing: twice the frames.
  const std::uint64_t frames = StreamFrames(stream.get());
  Progress progress(Progress::Wanted(quiet), 2 * frames, "rendering " + in);
  const RenderedAudio audio = Render(stream.get(), project.chain, project.changes, &progress);
  WriteAudio(out, output, audio, &progress, frames);
  if (saved) WriteProject(save, *saved);
  return 0;
}

int RunSave(Args& args) {
  ChainRequest request;
  std::string plugins = DefaultPluginFolder();
  std::vector<std::string> positional;
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("save", stdout), 0;
    if (ChainOption(args, request, plugins)) continue;
    if (args.IsOption()) args.Unknown();
    positional.push_back(args.Positional());
  }
  if (positional.size() != 1) UsageFail("save needs one PROJECT (vorlix-fx save PROJECT --fx EFFECT...)");
  const PluginFolder folder(plugins);
  Project project = BuildProject(request, folder);
  WriteProject(positional[0], PrepareProject(project));
  return 0;
}

}  // namespace cli
