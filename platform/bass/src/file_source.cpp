// Audio files through libsndfile.
#include "file_source.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <new>

namespace bass_impl {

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
      out->samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
      const sf_count_t read = sf_readf_float(file, out->samples.data(), info.frames);
      out->samples.resize(static_cast<std::size_t>(read < 0 ? 0 : read) * static_cast<std::size_t>(info.channels));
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
