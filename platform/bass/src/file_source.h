// Audio files decoded as their frames are pulled, through libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bass.h"

// libsndfile's handle, declared as its header does, so that the library builds where
// there is no libsndfile (Windows) and file streams are refused there.
typedef struct sf_private_tag SNDFILE;

namespace bass_impl {

// An open audio file, read forward. Owned by one stream; used on the host's thread
// only. The file stays open until the source is destroyed.
class FileSource {
 public:
  ~FileSource();
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  DWORD Freq() const { return freq_; }
  DWORD Chans() const { return chans_; }
  // The frames the file says it holds, bounded by what its size makes plausible (a
  // WAV's data chunk's own word counts, where libsndfile trims it to the file). The
  // header is not checked by every format: the file may end sooner.
  std::uint64_t StatedFrames() const { return stated_frames_; }

  // Decodes the next frames into `buffer` (room for `frames` frames). Returns fewer
  // than `frames` only at the end of the file. Allocates nothing.
  std::size_t Read(float* buffer, std::size_t frames);

 private:
  friend int OpenFile(const char* path, std::unique_ptr<FileSource>* out);
  FileSource() = default;

  SNDFILE* file_ = nullptr;
  DWORD freq_ = 0;
  DWORD chans_ = 0;
  std::uint64_t stated_frames_ = 0;
  bool ended_ = false;
};

// Opens `path` and reads its header; nothing is decoded yet. Returns BASS_OK or the
// error code that BASS_StreamCreateFile reports.
int OpenFile(const char* path, std::unique_ptr<FileSource>* out);

}  // namespace bass_impl
