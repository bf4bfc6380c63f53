/*
 * Picks a libsndfile container and subtype from the output file's extension and from the requested
 * or inherited sample format. AudioWriter then encodes float blocks into a StagedFile, counting
 * clipped samples and the peak as they pass. The order is: construct the writer, Put every block,
 * Finish, and then the owner calls PutInPlace. WriteAudio runs that sequence for a whole rendered
 * buffer. LevelMeter accumulates peak and RMS separately from writing.
 */
#include "audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "error.h"
#include "staged_file.h"
#include "text.h"

namespace cli {
namespace {

// Only the file name is searched, so dots in folder names are ignored: "out.d/Take.WAV" gives
// "wav", and "out.d/take" gives "".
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

OutputFormat ChooseOutputFormat(const std::string& path, SampleFormat sample, SampleFormat input) {
  const std::string ext = Extension(path);
  int container = 0;
  std::string name;
  SampleFormat chosen = sample;
  if (ext == "wav") {
    container = SF_FORMAT_WAV, name = "WAV";
    // For WAV the order is the --format value, then the input's format, then float.
    if (chosen == SampleFormat::kDefault) chosen = input;
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kFloat32;
  } else if (ext == "aiff" || ext == "aif") {
    container = SF_FORMAT_AIFF, name = "AIFF";
    if (chosen == SampleFormat::kDefault) chosen = input;
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kFloat32;
  } else if (ext == "flac") {
    container = SF_FORMAT_FLAC, name = "FLAC";
    // A float input is not inherited here, since FLAC cannot hold it; that case falls back to
    // 24-bit, and only an explicit f32 is an error.
    if (chosen == SampleFormat::kDefault && input != SampleFormat::kFloat32) chosen = input;
    if (chosen == SampleFormat::kDefault) chosen = SampleFormat::kInt24;
    if (chosen == SampleFormat::kFloat32) UsageFail("FLAC cannot hold 32-bit float samples; use --format s16 or s24");
  } else if (ext == "ogg") {
    // Vorbis has no sample format to choose, so any --format is refused and the switch below is
    // skipped.
    if (chosen != SampleFormat::kDefault) UsageFail("Ogg output is Vorbis; --format does not apply to it");
    return {SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis"};
  } else {
    UsageFail("unsupported output format " + (ext.empty() ? "(no extension)" : "'." + ext + "'") + " of " + path +
              "; use .wav, .flac, .aiff, .aif or .ogg");
  }
  // kFloat32 falls through to the float return below.
  switch (chosen) {
    case SampleFormat::kInt16: return {container | SF_FORMAT_PCM_16, name + " 16-bit"};
    case SampleFormat::kInt24: return {container | SF_FORMAT_PCM_24, name + " 24-bit"};
    default: break;
  }
  // Only the extensible header's fmt chunk says what the float samples are in full.
  if (container == SF_FORMAT_WAV) container = SF_FORMAT_WAVEX;
  return {container | SF_FORMAT_FLOAT, name + " 32-bit float"};
}

SampleFormat FileSampleFormat(const std::string& path) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
  // An unreadable file yields kDefault, so ChooseOutputFormat falls back to the container's own
  // default.
  if (!sound) return SampleFormat::kDefault;
  sf_close(sound);
  // --format has no 8-bit option, so 8-bit maps to s16; 32-bit integer maps to f32 because f32 is
  // the only 32-bit choice.
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: return SampleFormat::kInt16;
    case SF_FORMAT_PCM_24: return SampleFormat::kInt24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return SampleFormat::kFloat32;
    default: return SampleFormat::kDefault;
  }
}

AudioWriter::AudioWriter(StagedFile& file, const OutputFormat& format, std::uint32_t rate, std::uint32_t channels)
    : file_(file), channels_(channels) {
  // SF_INFO holds the rate as an int, so larger rates are refused, as are more than two channels.
  if (rate > static_cast<std::uint32_t>(INT32_MAX) || channels > 2) Fail("cannot write this audio format");
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = static_cast<int>(channels);
  info.format = format.sndfile_format;
  if (!sf_format_check(&info)) Fail(format.description + " cannot hold this audio");

  // libsndfile closes the descriptor with the file.
  sound_ = sf_open_fd(file.TakeFd(), SFM_WRITE, &info, SF_TRUE);
  if (!sound_) file.Fail(sf_strerror(nullptr));
  // Makes libsndfile clip floats beyond ±1.0 when converting them to integer samples, rather than
  // letting them wrap.
  sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  // This flag only selects WarnOfClipping's wording.
  integer_ = subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24;
  // The PEAK chunk of float files carries the time of writing; without it the same
  // audio always gives the same file.
  sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter() {
  if (sound_) sf_close(sound_);
}

void AudioWriter::Put(const float* samples, std::size_t frames) {
  // Counted in locals: the members would be stored back at every sample (the samples are
  // floats too, so the compiler cannot keep them in registers), and with no branch.
  std::uint64_t clipped = 0;
  float peak = peak_;
  for (std::size_t i = 0, n = frames * channels_; i < n; ++i) {
    const float magnitude = std::fabs(samples[i]);
    // Only magnitudes strictly above 1.0 are counted; fabs of NaN compares false, so NaN neither
    // counts as clipped nor raises the peak.
    clipped += magnitude > 1.0f ? 1u : 0u;
    peak = magnitude > peak ? magnitude : peak;
  }
  clipped_ += clipped;
  peak_ = peak;
  const auto count = static_cast<sf_count_t>(frames);
  // The count is in frames; a short write is treated as a failure of the staged file.
  if (sf_writef_float(sound_, samples, count) != count) file_.Fail(sf_strerror(sound_));
}

void AudioWriter::WarnOfClipping(const std::string& what) const {
  // When nothing went beyond full scale, nothing is printed.
  if (clipped_ == 0) return;
  if (integer_) {
    std::fprintf(stderr, "vorlix-fx: warning: %s: %llu %s clipped at full scale (peak +%s dBFS); lower the level\n",
                 what.c_str(), static_cast<unsigned long long>(clipped_), clipped_ == 1 ? "sample" : "samples",
                 FormatDb(peak_).c_str());
  } else {
    std::fprintf(stderr,
                 "vorlix-fx: warning: %s: %llu %s above full scale (peak +%s dBFS), kept by the float format "
                 "but clipped when played or converted; lower the level\n",
                 what.c_str(), static_cast<unsigned long long>(clipped_), clipped_ == 1 ? "sample" : "samples",
                 FormatDb(peak_).c_str());
  }
}

void AudioWriter::Finish() {
  // sound_ is cleared before closing, so the destructor never closes the handle a second time.
  SNDFILE* sound = sound_;
  sound_ = nullptr;
  if (sf_close(sound) != 0) file_.Fail("closing failed");
}

void WriteAudio(const std::string& path, const OutputFormat& format, const RenderedAudio& audio) {
  StagedFile file(path, path);
  AudioWriter writer(file, format, audio.rate, audio.channels);
  writer.Put(audio.samples.data(), static_cast<std::size_t>(audio.Frames()));
  writer.Finish();
  // PutInPlace runs only after Finish has returned, so a file without a complete header never
  // replaces path.
  PutInPlace({&file});
}

void LevelMeter::Add(const float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double v = std::fabs(static_cast<double>(samples[i]));
    // A NaN adds nothing to the peak or the sum, but count_ below still counts it, so it pulls the
    // RMS down: 1.0 and NaN give sqrt(1/2) ≈ 0.707.
    if (std::isnan(v)) continue;
    peak_ = std::max(peak_, v);
    sum_ += v * v;
  }
  count_ += count;
}

Levels LevelMeter::Result() const {
  Levels levels;
  levels.peak = peak_;
  // With no samples the RMS stays 0.
  if (count_ > 0) levels.rms = std::sqrt(sum_ / static_cast<double>(count_));
  return levels;
}

Levels MeasureLevels(const RenderedAudio& audio) {
  LevelMeter meter;
  // All channels are pooled into one peak and one RMS.
  meter.Add(audio.samples.data(), audio.samples.size());
  return meter.Result();
}

}  // namespace cli
