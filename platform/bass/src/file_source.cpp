// Audio files through libsndfile, decoded block by block as a stream is pulled.
#include "file_source.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace bass_impl {
namespace {

// The most samples one byte of a file is taken to hold: generous for PCM and for
// lossless or lossy codecs at ordinary rates. A header can claim hours in a few
// kilobytes; the claim only ever sizes a progress display and a check of change
// times, and decoding stops where the file really ends.
constexpr std::uint64_t kSamplesPerFileByte = 16;

// Data sizes that say "unknown": a program writing WAV into a pipe cannot go back to
// fill in the length, and puts 0 or a huge placeholder there (SoX 0x7FFFF000, others
// 0xFFFFFFFF).
constexpr std::uint32_t kPlaceholderSize = 0x7FFFF000u;
// Chunks looked through for the data chunk before a file is taken to have none.
constexpr int kMostChunks = 64;

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The frames the data chunk of the RIFF WAVE file at `path` announces; 0 for any other
// file, or one that announces no particular length. libsndfile gives only the frames
// the file really holds, so this is how a WAV cut short is told from a short one.
std::uint64_t AnnouncedWavFrames(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  unsigned char head[12];
  std::uint64_t frames = 0;
  std::uint32_t block_align = 0;
  if (std::fread(head, 1, sizeof head, file) == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    for (int i = 0; i < kMostChunks; ++i) {
      unsigned char chunk[8];
      if (std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk) break;
      const std::uint32_t size = Le32(chunk + 4);
      if (std::memcmp(chunk, "data", 4) == 0) {
        if (block_align > 0 && size < kPlaceholderSize) frames = size / block_align;
        break;
      }
      long skip = static_cast<long>(size) + static_cast<long>(size & 1u);
      if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
        unsigned char format[16];
        if (std::fread(format, 1, sizeof format, file) != sizeof format) break;
        block_align = std::uint32_t{format[12]} | std::uint32_t{format[13]} << 8;
        skip -= 16;
      }
      if (std::fseek(file, skip, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(file);
  return frames;
}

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
  // A WAV's announcement needs no bound: its 32-bit size field bounds it already.
  source->stated_frames_ =
      std::max(std::min(static_cast<std::uint64_t>(info.frames), plausible), AnnouncedWavFrames(path));
  *out = std::move(source);
  return BASS_OK;
}

}  // namespace bass_impl
