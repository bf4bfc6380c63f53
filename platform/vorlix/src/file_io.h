// The operating system's side of project files: reading one whole, and putting a new
// one in place under its name. The texts these leave in `problem` are the system's
// reason only; the caller says what was being done and to which file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::file_io {

enum class ReadFailure { kNone, kOpen, kRead, kDirectory, kNotRegular, kTooLarge };

struct ReadProblem {
  ReadFailure failure = ReadFailure::kNone;
  std::string reason;      // the system's text for kOpen and kRead
  std::uintmax_t size = 0;  // the file's size for kTooLarge
};

// Reads the regular file at `path` if it holds at most `limit` bytes. A file that
// grows meanwhile is read only as far as its size when it was opened.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<unsigned char>* bytes,
                     ReadProblem* problem);

enum class WriteFailure { kNone, kCreate, kWrite, kReplace };

struct WriteProblem {
  WriteFailure failure = WriteFailure::kNone;
  std::string temporary;  // the name that was being written, for kReplace
  std::string reason;
};

// Writes `bytes` under a fresh temporary name beside `path`, flushes it to the disk,
// then puts that file in place of `path` in one step, replacing an existing file, and
// flushes the folder. On failure the temporary file is removed and an existing `path`
// is left as it was.
bool WriteInPlace(const std::string& path, const std::vector<unsigned char>& bytes, WriteProblem* problem);

}  // namespace vorlix::file_io
