// Audio files where the build has no libsndfile (Windows): none can be opened, so
// streams come from memory only.
#include "file_source.h"

namespace bass_impl {

FileSource::~FileSource() = default;

std::size_t FileSource::Read(float*, std::size_t) { return 0; }

int OpenFile(const char*, std::unique_ptr<FileSource>*) { return BASS_ERROR_FILEFORM; }

}  // namespace bass_impl
