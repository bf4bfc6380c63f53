// Writing rendered audio with libsndfile, block by block: the container from the
// file name's extension, the sample format from --format, written under a temporary
// name in the same folder and renamed into place.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "render.h"

namespace cli {

enum class SampleFormat { kDefault, kFloat32, kInt16, kInt24 };

// "f32", "s16", "s24"; usage error otherwise.
SampleFormat ParseSampleFormat(const std::string& text);

struct OutputFormat {
  int sndfile_format = 0;  // SF_FORMAT_* container | subtype
  std::string description;
};

// The format for `path` (.wav, .flac, .aiff/.aif, .ogg) and `sample`. Usage error for
// an unknown extension or a sample format the container cannot hold. Without
// --format: the input's sample format `input` when the container holds it, as SoX
// does; otherwise 32-bit float for WAV and AIFF, 24-bit for FLAC; Vorbis for Ogg.
// Float WAV has the extensible header (WAVE_FORMAT_EXTENSIBLE) other tools expect.
OutputFormat ChooseOutputFormat(const std::string& path, SampleFormat sample,
                                SampleFormat input = SampleFormat::kDefault);

// The sample format of the audio file at `path` as far as --format can give it:
// 8 and 16-bit to s16, 24-bit to s24, 32-bit integer and float to f32; kDefault for a
// compressed one or a file libsndfile cannot read.
SampleFormat FileSampleFormat(const std::string& path);

class StagedFile;

// An audio file being written block by block into a staged file, which its owner
// puts in place once everything is written. Used on one thread.
class AudioWriter : public BlockSink {
 public:
  // Opens `file` for `rate` and `channels` in `format`; fails naming the problem.
  AudioWriter(StagedFile& file, const OutputFormat& format, std::uint32_t rate, std::uint32_t channels);
  // Closes the file if Finish was not reached; the staged file is then discarded.
  ~AudioWriter();
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  // The one place where a block is encoded and written: libsndfile converts the
  // floats to the file's sample format. Allocates nothing; fails naming the file.
  void Put(const float* samples, std::size_t frames) override;
  // Completes the file (headers and all); fails naming the file.
  void Finish();

  // Samples beyond full scale: an integer file holds them clipped at full scale, a
  // float file keeps them. Warns once on standard error naming `what`, if any were.
  void WarnOfClipping(const std::string& what) const;

 private:
  StagedFile& file_;
  SNDFILE* sound_ = nullptr;
  std::size_t channels_;
  bool integer_ = false;      // the file's samples are integers
  std::uint64_t clipped_ = 0;  // samples beyond full scale
  float peak_ = 0.0f;         // the largest magnitude written
};

// Writes `audio` to `path` through a temporary file and a rename; on any failure
// `path` is left as it was.
void WriteAudio(const std::string& path, const OutputFormat& format, const RenderedAudio& audio);

// Peak and RMS of audio seen block by block.
struct Levels {
  double peak = 0.0;  // linear, 1.0 = full scale
  double rms = 0.0;
};
class LevelMeter {
 public:
  void Add(const float* samples, std::size_t count);  // interleaved samples, NaN skipped
  Levels Result() const;

 private:
  double peak_ = 0.0;
  double sum_ = 0.0;
  std::uint64_t count_ = 0;
};
Levels MeasureLevels(const RenderedAudio& audio);

}  // namespace cli
