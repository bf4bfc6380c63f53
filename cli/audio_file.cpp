#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "error.h"
#include "progress.h"
#include "staged_file.h"
#include "text.h"

namespace cli {
namespace {

std::string Extension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

}  // namespace

SampleFormat ParseSampleFormat(const std::string& text) {
  if (text == "f32") return SampleFormat::kFloat32;
  if (text == "s16") return SampleFormat::kInt16;
  if (text == "s24") return SampleFormat::kInt24;
  UsageFail("unknown sample format '" + text + "'; use f32, s16 or s24");
}

OutputFormat ChooseOutputFormat(const std::string& path, SampleFormat sample) {
  const std::string ext = Extension(path);
  int container = 0;
  std::string name;
  SampleFormat chosen = sample;
  if (ext == "wav") {
    container = SF_FORMAT_WAV, name = "WAV";
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kFloat32;
  } else if (ext == "aiff" || ext == "aif") {
    container = SF_FORMAT_AIFF, name = "AIFF";
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kFloat32;
  } else if (ext == "flac") {
    container = SF_FORMAT_FLAC, name = "FLAC";
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kInt24;
    if (chosen == SampleFormat::kFloat32) UsageFail("FLAC cannot hold 32-bit float samples; use --format s16 or s24");
  } else if (ext == "ogg") {
    if (chosen != SampleFormat::kDefault) UsageFail("Ogg output is Vorbis; --format does not apply to it");
    return {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"};
  } else {
    UsageFail("unsupported output format " + (ext.empty() ? "(no extension)" : "'." + ext + "'") + " of " + path +
              "; use .wav, .flac, .aiff, .aif or .ogg");
  }
  switch (chosen) {
    case SampleFormat::kInt16: return {container | SF_FORMAT_PCM_16, name + " 16-bit"};
    case SampleFormat::kInt24: return {container | SF_FORMAT_PCM_24, name + " 24-bit"};
    default: return {container | SF_FORMAT_FLOAT, name + " 32-bit float"};
  }
}

void WriteAudio(StagedFile& file, const OutputFormat& format, const RenderedAudio& audio, Progress* progress,
                std::uint64_t progress_offset) {
  if (audio.rate > static_cast<std::uint32_t>(INT32_MAX) || audio.channels > 2) Fail("cannot write this audio format");
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = static_cast<int>(audio.channels);
  info.format = format.sndfile_format;
  if (!sf_format_check(&info)) Fail(format.description + " cannot hold this audio");

  // libsndfile closes the descriptor with the file.
  SNDFILE* sound = sf_open_fd(file.TakeFd(), SFM_WRITE, &info, SF_TRUE);
  if (!sound) file.Fail(sf_strerror(nullptr));
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The PEAK chunk of float files carries the time of writing; without it the same
  // audio always gives the same file.
  sf_command(sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::string why;
  constexpr std::uint64_t kChunk = 65536;
  for (std::uint64_t at = 0, frames = audio.Frames(); at < frames && why.empty();) {
    const std::uint64_t count = std::min(kChunk, frames - at);
    const float* data = audio.samples.data() + at * audio.channels;
    if (sf_writef_float(sound, data, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count)) why = sf_strerror(sound);
    at += count;
    if (progress) progress->Update(progress_offset + at);
  }
  if (sf_close(sound) != 0 && why.empty()) why = "closing failed";
  if (!why.empty()) file.Fail(why);
}

void WriteAudio(const std::string& path, const OutputFormat& format, const RenderedAudio& audio,
                Progress* progress, std::uint64_t progress_offset) {
  StagedFile file(path, path);
  WriteAudio(file, format, audio, progress, progress_offset);
  PutInPlace({&file});
}

Levels MeasureLevels(const RenderedAudio& audio) {
  Levels levels;
  double sum = 0.0;
  for (float s : audio.samples) {
    const double v = std::fabs(static_cast<double>(s));
    if (std::isnan(v)) continue;
    levels.peak = std::max(levels.peak, v);
    sum += v * v;
  }
  if (!audio.samples.empty()) levels.rms = std::sqrt(sum / static_cast<double>(audio.samples.size()));
  return levels;
}

}  // namespace cli
