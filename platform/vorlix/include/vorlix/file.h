// Project files: a magic and a version, then tagged blocks, all little-endian.
//
//   file   := "VRLX" u32 version(1) block*
//   block  := tag[4] u32 size data[size]
//
// The saver keeps the blocks in memory and writes the file under a temporary name
// that it renames over the target, so a failed save leaves an older file whole.
// The loader checks the whole block structure before anything is read from it.
// Threads: one saver or loader belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vorlix/export.h"

class VORLIX_API KrnFileSaver {
 public:
  // `limit`: the most body bytes this saver takes; a write past it fails, and every
  // write after a failure fails too.
  explicit KrnFileSaver(std::size_t limit = std::numeric_limits<std::size_t>::max());

  // Each returns 1 on success, 0 on failure. A block is a tag, its size, then
  // exactly that many data bytes, in one or more SaveDataToFile calls.
  int SaveTag(const char* tag);
  int SaveBlockSize(unsigned long size);
  int SaveDataToFile(const void* data, unsigned long length);

  // Host side.
  bool Failed() const { return failed_; }
  std::size_t Calls() const { return calls_; }
  // The whole file, header included; empty while a block is unfinished or after a failure.
  std::vector<unsigned char> FileBytes() const;
  // Writes FileBytes() to `path` through a temporary file and a rename.
  bool WriteFile(const std::string& path, std::string* error) const;

 private:
  bool Append(const void* data, std::size_t length);

  std::vector<unsigned char> body_;
  std::size_t limit_;
  std::size_t calls_ = 0;
  enum class Expect { kTag, kSize, kData } expect_ = Expect::kTag;
  std::uint32_t remaining_ = 0;
  bool failed_ = false;
};

class VORLIX_API KrnFileLoader {
 public:
  // Checks the header and that every block lies inside the data; on failure
  // `error` says what is wrong and the loader holds no block.
  bool Open(std::vector<unsigned char> file, std::string* error);
  // A project is a few kilobytes; the bound only keeps a wrong or hostile path (a
  // device, a huge file) from taking all memory.
  static constexpr std::size_t kDefaultSizeLimit = std::size_t{16} << 20;
  // Reads the regular file at `path` if it holds at most `size_limit` bytes, then
  // opens it as Open does; `error` names the file.
  bool OpenFile(const std::string& path, std::string* error, std::size_t size_limit = kDefaultSizeLimit);

  // True when the block at hand has `tag` (four characters).
  bool GetInfoIfTag(char* const tag);
  // Copies the data of the block at hand (TagDataSize() bytes) and moves past it.
  void CopyTagDataToPointer(void* destination);

  // Host side.
  bool AtEnd() const { return position_ >= file_.size(); }
  // The data size of the block at hand; 0 at the end.
  unsigned long TagDataSize() const;
  // The tag of the block at hand, or "" at the end.
  std::string TagAtHand() const;
  // The blocks from the one at hand to the end.
  std::size_t BlocksLeft() const;
  void SkipTag();

 private:
  std::vector<unsigned char> file_;
  std::size_t position_ = 0;
};
