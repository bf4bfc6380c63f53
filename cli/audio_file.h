// Writing rendered audio with libsndfile: the container from the file name's
// extension, the sample format from --format, written under a temporary name in
// the same folder and renamed into place.
#pragma once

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
// --format: 32-bit float for WAV and AIFF, 24-bit for FLAC, Vorbis for Ogg.
OutputFormat ChooseOutputFormat(const std::string& path, SampleFormat sample);

class Progress;

class StagedFile;

// Writes `audio` into the staged `file`, which is put in place later. `progress`
// (may be null) learns `progress_offset` plus the frames written.
void WriteAudio(StagedFile& file, const OutputFormat& format, const RenderedAudio& audio,
                Progress* progress = nullptr, std::uint64_t progress_offset = 0);
// Writes `audio` to `path` through a temporary file and a rename; on any failure
// `path` is left as it was.
void WriteAudio(const std::string& path, const OutputFormat& format, const RenderedAudio& audio,
                Progress* progress = nullptr, std::uint64_t progress_offset = 0);

struct Levels {
  double peak = 0.0;  // linear, 1.0 = full scale
  double rms = 0.0;
};
Levels MeasureLevels(const RenderedAudio& audio);

}  // namespace cli
