// `vorlix-fx render` and `vorlix-fx save`.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "audio_file.h"
#include "chain_request.h"
#include "commands.h"
#include "error.h"
#include "pipe_ends.h"
#include "progress.h"
#include "render.h"
#include "staged_file.h"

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

// Whether two existing paths are one file (one device and inode), whatever names lead to it.
bool SameInode(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Whether two paths name one file, whether or not it exists yet.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
  return ea || eb ? a == b : pa == pb;
}

}  // namespace

int RunRender(Args& args) {
  ChainRequest request;
  std::string plugins = DefaultPluginFolder();
  std::string save;
  std::optional<std::string> tail;
  SampleFormat format = SampleFormat::kDefault;
  bool quiet = false;
  std::vector<std::string> positional;
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("render", stdout), 0;
    if (ChainOption(args, request, plugins)) continue;
    if (args.Is("--project")) request.project = args.Value();
    else if (args.Is("--save")) save = args.Value();
    else if (args.Is("--tail")) tail = args.Value();
    else if (args.Is("--format")) format = ParseSampleFormat(args.Value());
    else if (args.Is("--quiet") || args.Is("-q")) args.NoValue(), quiet = true;
    else if (args.IsOption()) args.Unknown();
    else positional.push_back(args.Positional());
  }
  if (positional.size() > 2)
    UsageFail("render: unexpected argument '" + positional[2] + "' after IN " + positional[0] + " and OUT " +
              positional[1] + " (options start with --; see vorlix-fx render --help)");
  if (positional.size() != 2)
    UsageFail("render needs IN and OUT (vorlix-fx render IN OUT --fx EFFECT...; see vorlix-fx render --help)");
  const std::string& in = positional[0];
  const std::string& out = positional[1];
  const bool from_pipe = in == kStandardStream;
  const bool to_pipe = out == kStandardStream;
  // Standard output takes WAV; other formats need a name to say which.
  const std::string out_name = to_pipe ? "standard output" : out;
  const std::string in_name = from_pipe ? "standard input" : in;
  ChooseOutputFormat(to_pipe ? "-.wav" : out, format);  // a bad OUT or --format is named before IN is read
  if (!from_pipe && !to_pipe && SameInode(in, out)) UsageFail("OUT " + out + " is the input file " + in + "; give another name");
  if (!save.empty() && (SameFile(out, save) || SameInode(out, save))) UsageFail("OUT and --save " + save + " name the same file");
  if (!save.empty() && !from_pipe && SameInode(in, save)) UsageFail("--save " + save + " is the input file " + in);

  AudioLibrary library;
  const PluginFolder folder(plugins);
  Project project = BuildProject(request, folder);
  std::optional<SpooledInput> spool;
  if (from_pipe) spool.emplace();
  const std::string& in_path = spool ? spool->Path() : in;
  const OutputFormat output = ChooseOutputFormat(to_pipe ? "-.wav" : out, format, FileSampleFormat(in_path));
  StreamHandle stream(OpenInput(in_path, in_name));
  const std::uint64_t tail_frames = tail ? SetTail(stream.get(), *tail) : 0;
  // Saved before rendering, while the children hold their starting values.
  std::optional<KrnFileSaver> saved;
  if (!save.empty()) saved = PrepareProject(project);
  // Both files are written in full before either is put in place, so a failure
  // leaves neither behind. The project goes first: the audio's rename (OUT may be a
  // folder) is the likelier to fail, and the project is then taken back.
  std::optional<StagedFile> project_file;
  if (saved) {
    project_file.emplace(save, "project " + save);
    WriteProject(*project_file, *saved);
  }
  const BASS_CHANNELINFO info = StreamInfo(stream.get());
  StagedFile audio_file(to_pipe ? TemporaryTarget() : out, out_name);
  AudioWriter writer(audio_file, output, info.freq, info.chans);
  std::optional<Progress> progress(std::in_place, Progress::Wanted(quiet), info.frames, "rendering " + in_name);
  const RenderReport report = Render(stream.get(), project.chain, project.changes, writer, &*progress);
  writer.Finish();
  progress.reset();  // the bar's line ends before the warnings and the output
  CheckInputLength(report, tail_frames, in_name);
  if (to_pipe) {
    if (project_file) PutInPlace({&*project_file});
    CopyToStandardOutput(audio_file);
  } else if (project_file) {
    PutInPlace({&*project_file, &audio_file});
  } else {
    PutInPlace({&audio_file});
  }
  WarnOfDeviations(report, project.chain);
  WarnOfNonFinite(report, in_name);
  writer.WarnOfClipping(out_name);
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
