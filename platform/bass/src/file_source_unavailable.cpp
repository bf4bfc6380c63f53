// Audio files where the build has no libsndfile (Windows): no format can be decoded.
#include "file_source.h"

namespace bass_impl {

int DecodeFile(const char*, DecodedFile*) { return BASS_ERROR_FILEFORM; }

}  // namespace bass_impl
