// A file held in memory under a path, so that readers that open files by name (the
// host's project loader, the audio library's decoder) read a fuzzer's input without
// touching the disk.
//
// Threads: one fuzz target's thread. The file lives while the object does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class MemoryFile {
 public:
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the file's contents with `data`; aborts if the system refuses, since
  // no input could then be read.
  void Fill(const std::uint8_t* data, std::size_t size);
  // A path that opens the file afresh (its own offset) for every reader.
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace fuzz
