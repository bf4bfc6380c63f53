// `vorlix-fx demo`: a synthesised tune through each of the nine plug-ins.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio_file.h"
#include "commands.h"
#include "effect_chain.h"
#include "error.h"
#include "progress.h"
#include "render.h"
#include "synth.h"
#include "text.h"

namespace cli {
namespace {

struct DemoEffect {
  const char* effect;
  const char* settings;  // as --fx would take them; the rest are the host's defaults
};

constexpr DemoEffect kDemo[] = {
    {"reverb", "mix=-6,time=2500,high=0.3"},
    {"compressor", "gain=15,thres=-30,ratio=4,attack=2,release=100"},
    {"chorus", "mix=50,depth=60,feedback=30,frequency=1.5"},
    {"flanger", "mix=50,depth=100,feedback=-60,frequency=0.5"},
    {"echo", "mix=40,feedback=45,left=250,right=333,pan=1"},
    {"gargle", "rate=6,wave=1"},
    {"distortion", "gain=-3,edge=70,center=2000,bandwith=3000,lowpass=8000"},
    {"parameq", "center=1000,bandwidth=12,gain=15"},
    {"eax", "concerthall"},
};

struct Row {
  std::string effect, settings, in_peak, out_peak, in_rms, out_rms, file;
};

}  // namespace

int RunDemo(Args& args) {
  std::string plugins = DefaultPluginFolder();
  std::string out_dir = "vorlix-demo";
  SampleFormat format = SampleFormat::kInt16;
  bool quiet = false;
  while (args.Next()) {
    if (args.Is("--help") || args.Is("-h")) return PrintHelp("demo", stdout), 0;
    if (args.Is("--plugins")) plugins = args.Value();
    else if (args.Is("--out")) out_dir = args.Value();
    else if (args.Is("--format")) format = ParseSampleFormat(args.Value());
    else if (args.Is("--quiet") || args.Is("-q")) args.NoValue(), quiet = true;
    else if (args.IsOption()) args.Unknown();
    else UsageFail("demo: unexpected argument '" + args.Positional() + "'");
  }
  namespace fs = std::filesystem;
  const auto file_in = [&](const std::string& name) { return (fs::path(out_dir) / (name + ".wav")).string(); };
  const OutputFormat output = ChooseOutputFormat(file_in("dry"), format);

  AudioLibrary library;
  const PluginFolder folder(plugins);
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (ec) Fail("cannot create the folder " + out_dir + ": " + ec.message());

  const RenderedAudio dry = SynthesizeDemo();
  WriteAudio(file_in("dry"), output, dry);
  const Levels in = MeasureLevels(dry);

  std::vector<Row> rows;
  int missing = 0;
  for (const DemoEffect& demo : kDemo) {
    LoadedModule module;
    try {
      module = folder.Find(demo.effect);
    } catch (const Error&) {
      std::fprintf(stderr, "vorlix-fx: demo: no %s plug-in in %s; skipped\n", demo.effect, folder.Path().c_str());
      ++missing;
      continue;
    }
    EffectChain chain;
    ChainEffect effect(std::move(module));
    const EffectSpec spec = ParseEffectSpec(std::string(demo.effect) + ":" + demo.settings);
    for (const auto& [child, value] : effect.Resolve(spec.settings, std::string("demo ") + demo.effect))
      effect.Set(child, value);
    chain.Add(std::move(effect));

    StreamHandle stream(BASS_StreamCreateMemory(dry.samples.data(), static_cast<DWORD>(dry.Frames()), dry.rate, dry.channels));
    if (!stream.get()) Fail("the audio library cannot make a stream (error " + std::to_string(BASS_ErrorGetCode()) + ")");
    const std::string file = file_in(demo.effect);
    Progress progress(Progress::Wanted(quiet), 2 * dry.Frames(), demo.effect);
    const RenderedAudio wet = Render(stream.get(), chain, {}, &progress);
    WriteAudio(file, output, wet, &progress, dry.Frames());
    const Levels out = MeasureLevels(wet);
    rows.push_back({demo.effect, demo.settings, FormatDb(in.peak), FormatDb(out.peak), FormatDb(in.rms),
                    FormatDb(out.rms), file});
  }
  if (rows.empty()) Fail("no plug-in of the demo in " + folder.Path());

  std::printf("Source: %s (%.1f s, %u Hz, stereo)\n\n", file_in("dry").c_str(),
              static_cast<double>(dry.Frames()) / dry.rate, dry.rate);
  std::printf("%-11s %-56s %8s %8s %8s %8s  %s\n", "effect", "settings", "peak in", "peak out", "RMS in", "RMS out", "file");
  for (const Row& r : rows)
    std::printf("%-11s %-56s %8s %8s %8s %8s  %s\n", r.effect.c_str(), r.settings.c_str(), r.in_peak.c_str(),
                r.out_peak.c_str(), r.in_rms.c_str(), r.out_rms.c_str(), r.file.c_str());
  std::printf("\nLevels in dBFS. Settings not shown are the host's defaults (see vorlix-fx list).\n");
  return missing == 0 ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
