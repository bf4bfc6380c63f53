// `vorlix-fx demo`: a synthesised tune through each of the nine plug-ins.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "audio_file.h"
#include "bass_fx_params.h"
#include "bass_probe.h"
#include "commands.h"
#include "effect_chain.h"
#include "error.h"
#include "progress.h"
#include "render.h"
#include "staged_file.h"
#include "synth.h"
#include "text.h"

namespace cli {
namespace {

struct DemoEffect {
  const char* effect;
  const char* settings;  // as --fx would take them; the rest are the host's defaults
};

// Rows, files and messages follow this order; each effect name also names its output, e.g. reverb
// writes DIR/reverb.wav.
constexpr DemoEffect kDemo[] = {
    {"reverb", "mix=-6,time=2500,hfratio=0.3"},
    {"compressor", "gain=15,threshold=-30,ratio=4,attack=2,release=100"},
    {"chorus", "mix=50,depth=60,feedback=30,frequency=1.5"},
    {"flanger", "mix=50,depth=100,feedback=-60,frequency=0.5"},
    {"echo", "mix=40,feedback=45,left=250,right=333,pan=1"},
    {"gargle", "rate=6,shape=1"},
    {"distortion", "gain=-3,edge=70,center=2000,bandwidth=3000,lowpass=8000"},
    {"parameq", "center=1000,bandwidth=12,gain=15"},
    {"eax", "concerthall"},
};

// Writes the rendered blocks and measures them on the way.
struct MeteredWriter : BlockSink {
  // The meter sees the interleaved floats (frames*channels) before the writer encodes them, so the
  // levels are those of the float output.
  void Put(const float* samples, std::size_t frames) override {
    meter.Add(samples, frames * channels);
    writer->Put(samples, frames);
  }
  AudioWriter* writer = nullptr;  // set for the render
  std::size_t channels = 0;
  LevelMeter meter;
};

struct Row {
  std::string effect, settings, in_peak, out_peak, in_rms, out_rms, file, on_stream;
};

// The record field names of each DirectX 8 effect type, in record order.
struct RecordNames {
  DWORD type;
  const char* name;
  const char* fields[7];
};
// fields[i] names the 4-byte record field at byte 4*i, which is how DescribeStream reads it.
constexpr RecordNames kRecords[] = {
    {BASS_FX_DX8_CHORUS, "chorus", {"fWetDryMix", "fDepth", "fFeedback", "fFrequency", "lWaveform", "fDelay", "lPhase"}},
    {BASS_FX_DX8_COMPRESSOR, "compressor", {"fGain", "fAttack", "fRelease", "fThreshold", "fRatio", "fPredelay"}},
    {BASS_FX_DX8_DISTORTION, "distortion",
     {"fGain", "fEdge", "fPostEQCenterFrequency", "fPostEQBandwidth", "fPreLowpassCutoff"}},
    {BASS_FX_DX8_ECHO, "echo", {"fWetDryMix", "fFeedback", "fLeftDelay", "fRightDelay", "lPanDelay"}},
    {BASS_FX_DX8_FLANGER, "flanger", {"fWetDryMix", "fDepth", "fFeedback", "fFrequency", "lWaveform", "fDelay", "lPhase"}},
    {BASS_FX_DX8_GARGLE, "gargle", {"dwRateHz", "dwWaveShape"}},
    {BASS_FX_DX8_PARAMEQ, "parameq", {"fCenter", "fBandwidth", "fGain"}},
    {BASS_FX_DX8_REVERB, "reverb", {"fInGain", "fReverbMix", "fReverbTime", "fHighFreqRTRatio"}},
};

// What the plug-in left on the stream: its effect and the record the library holds,
// or the stream's EAX mix and the environment.
std::string DescribeStream(HSTREAM stream, const BassStream& record) {
  std::string text;
  for (const bass_probe::Effect& e : bass_probe::Effects(stream)) {
    for (const RecordNames& r : kRecords) {
      if (r.type != e.type) continue;
      const bass_fx::EffectParams* fields = bass_fx::Find(e.type);
      std::size_t slot = 0;
      while (slot < 8 && record.fx[slot] != e.handle) ++slot;
      text += std::string("DX8 ") + r.name + " (type " + std::to_string(e.type) + ", handle " +
              std::to_string(e.handle) + ", slot byte " + std::to_string(4 + 4 * slot) + "):";
      // Only fields covered by both the reported size and the known field count are printed: a
      // 20-byte record shows 5 fields. With no known layout, none are printed.
      for (std::size_t i = 0; fields && i < e.size / 4 && i < fields->field_count; ++i) {
        text += std::string(" ") + r.fields[i] + "=";
        if (fields->ranges[i].integer) {
          std::uint32_t v;
          std::memcpy(&v, e.params.data() + 4 * i, 4);
          text += std::to_string(v);
        } else {
          float v;
          std::memcpy(&v, e.params.data() + 4 * i, 4);
          text += FormatValue(v);
        }
      }
    }
  }
  const float mix = bass_probe::EaxMix(stream);
  // EAX is described only when no DX8 effect was found and the stream's EAX mix is positive.
  if (text.empty() && mix > 0.0f) {
    const bass_probe::EaxParameters eax = bass_probe::Eax();
    text = "EAX mix " + FormatValue(mix) + ", environment " + std::to_string(eax.environment) + " (volume " +
           FormatValue(eax.volume) + ", decay " + FormatValue(eax.decay) + " s, damping " + FormatValue(eax.damping) + ")";
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

int RunDemo(Args& args) {
  std::string plugins = DefaultPluginFolder();
  std::string out_dir = "vorlix-demo";
  // The demo defaults to 16-bit output; the format is applied to every file it writes.
  SampleFormat format = SampleFormat::kInt16;
  bool quiet = false;
  while (args.Next()) {
    // The comma operator prints the help and then returns 0.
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
  // Every output is a .wav in DIR, so one format chosen from the dry file's name serves them all;
  // no input format is passed.
  const OutputFormat output = ChooseOutputFormat(file_in("dry"), format);

  AudioLibrary library;
  const PluginFolder folder(plugins);
  std::error_code ec;
  // Like render's OUT, DIR is made only in a folder that exists: a mistyped parent
  // is reported, not built.
  fs::create_directory(out_dir, ec);
  // An existing folder is accepted, since create_directory reports no error for it.
  if (ec) Fail("cannot create the folder " + out_dir + ": " + ec.message());

  const RenderedAudio dry = SynthesizeDemo();
  WriteAudio(file_in("dry"), output, dry);
  // The dry levels are measured once and repeated in every row.
  const Levels in = MeasureLevels(dry);

  std::vector<Row> rows;
  int missing = 0;
  for (const DemoEffect& demo : kDemo) {
    LoadedModule module;
    try {
      // A missing plug-in is reported and counted; the remaining effects still render.
      module = folder.Find(demo.effect);
    } catch (const Error&) {
      std::fprintf(stderr, "vorlix-fx: demo: no %s plug-in in %s; skipped\n", demo.effect, folder.Path().c_str());
      ++missing;
      continue;
    }
    EffectChain chain;
    ChainEffect effect(std::move(module));
    const EffectRequest request = ParseEffectRequest(std::string(demo.effect) + ":" + demo.settings);
    for (const auto& [child, value] : effect.Resolve(request.settings, std::string("demo ") + demo.effect))
      effect.Set(child, value);
    chain.Add(std::move(effect));

    // A fresh stream over the dry samples is made for each effect, so each render starts from the
    // beginning.
    StreamHandle stream(BASS_StreamCreateMemory(dry.samples.data(), static_cast<DWORD>(dry.Frames()), dry.rate, dry.channels));
    if (!stream.get()) Fail("the audio library cannot make a stream (error " + std::to_string(BASS_ErrorGetCode()) + ")");
    const std::string file = file_in(demo.effect);
    BassStream record{};
    RenderReport report;
    MeteredWriter wet;
    {
      StagedFile staged(file, file);
      AudioWriter writer(staged, output, dry.rate, dry.channels);
      wet.writer = &writer;
      wet.channels = dry.channels;
      Progress progress(Progress::Wanted(quiet), dry.Frames(), demo.effect);
      // The empty braces mean no timed changes; record receives what the library held, which
      // DescribeStream reports.
      report = Render(stream.get(), chain, {}, wet, &progress, &record);
      writer.Finish();
      PutInPlace({&staged});
    }
    WarnOfDeviations(report, chain);
    const Levels out = wet.meter.Result();
    rows.push_back({demo.effect, demo.settings, FormatDb(in.peak), FormatDb(out.peak), FormatDb(in.rms),
                    FormatDb(out.rms), file, DescribeStream(stream.get(), record)});
  }
  // This fails only when every plug-in of the demo was missing.
  if (rows.empty()) Fail("no plug-in of the demo in " + folder.Path());

  std::printf("Source: %s (%.1f s, %u Hz, stereo)\n\n", file_in("dry").c_str(),
              static_cast<double>(dry.Frames()) / dry.rate, dry.rate);
  std::printf("%-11s %-56s %8s %8s %8s %8s  %s\n", "effect", "settings", "peak in", "peak out", "RMS in", "RMS out", "file");
  for (const Row& r : rows)
    std::printf("%-11s %-56s %8s %8s %8s %8s  %s\n", r.effect.c_str(), r.settings.c_str(), r.in_peak.c_str(),
                r.out_peak.c_str(), r.in_rms.c_str(), r.out_rms.c_str(), r.file.c_str());
  std::printf("\nLevels in dBFS. Settings not shown are the host's defaults (see vorlix-fx list).\n");
  std::printf("\nWhat each plug-in's stream operation put on its stream:\n");
  for (const Row& r : rows) std::printf("  %-11s %s\n", r.effect.c_str(), r.on_stream.c_str());
  // Skipping even one effect makes the exit status a failure, after the remaining files have been
  // written.
  return missing == 0 ? 0 : static_cast<int>(Exit::kFailure);
}

}  // namespace cli
