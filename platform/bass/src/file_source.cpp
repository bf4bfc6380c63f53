// Audio files through libsndfile.
#include "file_source.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace bass_impl {
namespace {

// A file's header states a length that nothing checks: a few kilobytes can claim
// hours. The buffer is therefore never sized from the claim alone but grows with
// the frames that actually decode, one bounded chunk at a time.
constexpr sf_count_t kChunkFrames = 16384;

// The most samples one byte of a file is taken to hold when reserving: generous for
// PCM and for lossless or lossy codecs at ordinary rates. A file that really holds
// more still decodes whole, by growing past the reservation.
constexpr std::uint64_t kSamplesPerFileByte = 16;

// Every frame the file really holds, decoded as interleaved floats.
std::vector<float> ReadFrames(SNDFILE* file, const SF_INFO& info, std::uint64_t file_bytes) {
  const auto chans = static_cast<std::size_t>(info.channels);
  const std::uint64_t claimed = static_cast<std::uint64_t>(info.frames);
  const std::uint64_t plausible = file_bytes * kSamplesPerFileByte / chans;
  const auto reserved = static_cast<std::size_t>(std::min(claimed, plausible));

  std::vector<float> samples;
  // One chunk of headroom, so that an honest header never costs a reallocation.
  samples.reserve((reserved + static_cast<std::size_t>(kChunkFrames)) * chans);
  for (;;) {
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(kChunkFrames) * chans);
    const sf_count_t got = sf_readf_float(file, samples.data() + at, kChunkFrames);
    samples.resize(at + static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * chans);
    // A short read is not taken as the end: some decoders return less than asked.
    if (got <= 0) break;
  }
  // The reservation or the vector's own growth can leave much unused; give it back.
  if (samples.capacity() - samples.size() > samples.size() / 4) samples.shrink_to_fit();
  return samples;
}

}  // namespace

int DecodeFile(const char* path, DecodedFile* out) {
  if (!path) return BASS_ERROR_FILEOPEN;
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return BASS_ERROR_FILEOPEN;
  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (!file) {
    const int why = sf_error(nullptr);
    const bool not_audio = why == SF_ERR_UNRECOGNISED_FORMAT || why == SF_ERR_MALFORMED_FILE ||
                           why == SF_ERR_UNSUPPORTED_ENCODING;
    return not_audio ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN;
  }
  int result = BASS_OK;
  if (info.channels < 1 || info.channels > 2) {
    result = BASS_ERROR_FORMAT;
  } else if (info.samplerate < 8000 || info.samplerate > 192000) {
    result = BASS_ERROR_FREQ;
  } else if (info.frames < 0) {
    result = BASS_ERROR_FILEFORM;
  } else {
    try {
      out->samples = ReadFrames(file, info, static_cast<std::uint64_t>(st.st_size));
      out->freq = static_cast<DWORD>(info.samplerate);
      out->chans = static_cast<DWORD>(info.channels);
    } catch (const std::bad_alloc&) {
      result = BASS_ERROR_MEM;
    }
  }
  sf_close(file);
  return result;
}

}  // namespace bass_impl
