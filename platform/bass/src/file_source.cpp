// Audio files through libsndfile, decoded block by block as a stream is pulled.
#include "file_source.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <new>

namespace bass_impl {
namespace {

// The most samples one byte of a file is taken to hold: generous for PCM and for
// lossless or lossy codecs at ordinary rates. A header can claim hours in a few
// kilobytes; the claim only ever sizes a progress display and a check of change
// times, and decoding stops where the file really ends.
constexpr std::uint64_t kSamplesPerFileByte = 16;

}  // namespace

FileSource::~FileSource() {
  if (file_) sf_close(file_);
}

std::size_t FileSource::Read(float* buffer, std::size_t frames) {
  std::size_t done = 0;
  // A short read is not taken as the end: some decoders return less than asked.
  while (!ended_ && done < frames) {
    const auto want = static_cast<sf_count_t>(std::min<std::size_t>(frames - done, std::numeric_limits<int>::max()));
    const sf_count_t got = sf_readf_float(file_, buffer + done * chans_, want);
    if (got <= 0) ended_ = true;
    else done += static_cast<std::size_t>(got);
  }
  return done;
}

int OpenFile(const char* path, std::unique_ptr<FileSource>* out) {
  if (!path) return BASS_ERROR_FILEOPEN;
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return BASS_ERROR_FILEOPEN;
  std::unique_ptr<FileSource> source;
  try {
    source.reset(new FileSource);
  } catch (const std::bad_alloc&) {
    return BASS_ERROR_MEM;
  }
  SF_INFO info{};
  source->file_ = sf_open(path, SFM_READ, &info);
  if (!source->file_) {
    const int why = sf_error(nullptr);
    const bool not_audio = why == SF_ERR_UNRECOGNISED_FORMAT || why == SF_ERR_MALFORMED_FILE ||
                           why == SF_ERR_UNSUPPORTED_ENCODING;
    return not_audio ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN;
  }
  if (info.channels < 1 || info.channels > 2) return BASS_ERROR_FORMAT;
  if (info.samplerate < 8000 || info.samplerate > 192000) return BASS_ERROR_FREQ;
  if (info.frames < 0) return BASS_ERROR_FILEFORM;
  source->freq_ = static_cast<DWORD>(info.samplerate);
  source->chans_ = static_cast<DWORD>(info.channels);
  const std::uint64_t plausible = static_cast<std::uint64_t>(st.st_size) * kSamplesPerFileByte / source->chans_;
  source->stated_frames_ = std::min(static_cast<std::uint64_t>(info.frames), plausible);
  *out = std::move(source);
  return BASS_OK;
}

}  // namespace bass_impl
