#include "audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "error.h"
#include "progress.h"
#include "text.h"

namespace cli {
namespace {

// The temporary file being written, removed if the program is interrupted.
char g_temporary[4096];
volatile std::sig_atomic_t g_have_temporary = 0;

extern "C" void RemoveTemporaryAndDie(int signal_number) {
  if (g_have_temporary) ::unlink(g_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

class TemporaryGuard {
 public:
  explicit TemporaryGuard(const std::string& path) {
    if (path.size() >= sizeof(g_temporary)) return;  // too long to keep: not removed on a signal
    std::memcpy(g_temporary, path.c_str(), path.size() + 1);
    g_have_temporary = 1;
    previous_int_ = std::signal(SIGINT, RemoveTemporaryAndDie);
    previous_term_ = std::signal(SIGTERM, RemoveTemporaryAndDie);
    armed_ = true;
  }
  ~TemporaryGuard() {
    if (!armed_) return;
    std::signal(SIGINT, previous_int_);
    std::signal(SIGTERM, previous_term_);
    g_have_temporary = 0;
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

 private:
  bool armed_ = false;
  void (*previous_int_)(int) = SIG_DFL;
  void (*previous_term_)(int) = SIG_DFL;
};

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

void WriteAudio(const std::string& path, const OutputFormat& format, const RenderedAudio& audio,
                Progress* progress, std::uint64_t progress_offset) {
  if (audio.rate > static_cast<std::uint32_t>(INT32_MAX) || audio.channels > 2) Fail("cannot write this audio format");
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.rate);
  info.channels = static_cast<int>(audio.channels);
  info.format = format.sndfile_format;
  if (!sf_format_check(&info)) Fail(format.description + " cannot hold this audio");

  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) Fail("cannot create " + path + ": " + std::strerror(errno));
  TemporaryGuard guard(temporary);
  auto fail = [&](const std::string& why) {
    ::unlink(temporary.c_str());
    Fail(why);
  };
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);

  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file) {
    ::close(fd);
    fail("cannot write " + path + ": " + sf_strerror(nullptr));
  }
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The PEAK chunk of float files carries the time of writing; without it the same
  // audio always gives the same file.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::string why;
  constexpr std::uint64_t kChunk = 65536;
  for (std::uint64_t at = 0, frames = audio.Frames(); at < frames && why.empty();) {
    const std::uint64_t count = std::min(kChunk, frames - at);
    const float* data = audio.samples.data() + at * audio.channels;
    if (sf_writef_float(file, data, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count)) why = sf_strerror(file);
    at += count;
    if (progress) progress->Update(progress_offset + at);
  }
  if (sf_close(file) != 0 && why.empty()) why = "closing failed";
  if (!why.empty()) fail("cannot write " + path + ": " + why);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int e = errno;
    fail("cannot write " + path + ": " + std::strerror(e));
  }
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
