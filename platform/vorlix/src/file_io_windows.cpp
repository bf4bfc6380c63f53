// Project file reading and replacing with Windows calls: rename does not replace an
// existing file there, MoveFileEx with MOVEFILE_REPLACE_EXISTING does.
#include <windows.h>

#include <atomic>
#include <string>

#include "file_io.h"
#include "windows_error.h"

namespace vorlix::file_io {
namespace {

struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};

// The largest piece one ReadFile or WriteFile call is given.
constexpr std::size_t kPiece = 1u << 30;

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<unsigned char>* bytes,
                     ReadProblem* problem) {
  auto fail = [&](ReadFailure failure, DWORD code) {
    problem->failure = failure;
    if (code != 0) problem->reason = WindowsErrorText(code);
    return false;
  };
  // Backup semantics let a folder be opened too, so that it is named as such below.
  Handle file{::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return fail(ReadFailure::kOpen, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.h, &info)) return fail(ReadFailure::kRead, ::GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return fail(ReadFailure::kDirectory, 0);
  if (::GetFileType(file.h) != FILE_TYPE_DISK) return fail(ReadFailure::kNotRegular, 0);
  const std::uintmax_t size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > limit) {
    problem->size = size;
    return fail(ReadFailure::kTooLarge, 0);
  }
  bytes->assign(static_cast<std::size_t>(size), 0);
  std::size_t done = 0;
  while (done < bytes->size()) {
    const std::size_t want = bytes->size() - done < kPiece ? bytes->size() - done : kPiece;
    DWORD got = 0;
    if (!::ReadFile(file.h, bytes->data() + done, static_cast<DWORD>(want), &got, nullptr))
      return fail(ReadFailure::kRead, ::GetLastError());
    if (got == 0) break;
    done += got;
  }
  bytes->resize(done);
  return true;
}

bool WriteInPlace(const std::string& path, const std::vector<unsigned char>& bytes, WriteProblem* problem) {
  auto fail = [&](WriteFailure failure, DWORD code) {
    problem->failure = failure;
    problem->reason = WindowsErrorText(code);
    return false;
  };
  // A fresh name: CREATE_NEW refuses one that exists, so nothing planted there is
  // written through. The process id and a counter make a clash unlikely; a clash
  // moves on to the next number.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  Handle file{INVALID_HANDLE_VALUE};
  for (int attempt = 0; attempt < 100 && file.h == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = path + ".tmp" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++);
    file.h = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
      return fail(WriteFailure::kCreate, ::GetLastError());
  }
  if (file.h == INVALID_HANDLE_VALUE) return fail(WriteFailure::kCreate, ERROR_FILE_EXISTS);
  bool written = true;
  DWORD code = 0;
  for (std::size_t at = 0; at < bytes.size() && written;) {
    const std::size_t want = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    DWORD put = 0;
    written = ::WriteFile(file.h, bytes.data() + at, static_cast<DWORD>(want), &put, nullptr) && put > 0;
    if (!written) code = ::GetLastError();
    at += put;
  }
  // On the disk before the move: MOVEFILE_WRITE_THROUGH flushes the move, not the data.
  if (written && !::FlushFileBuffers(file.h)) {
    written = false;
    code = ::GetLastError();
  }
  const bool closed = ::CloseHandle(file.h) != 0;
  file.h = INVALID_HANDLE_VALUE;
  if (!written || !closed) {
    if (code == 0) code = ::GetLastError();
    ::DeleteFileA(temporary.c_str());
    return fail(WriteFailure::kWrite, code);
  }
  if (!::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = ::GetLastError();
    ::DeleteFileA(temporary.c_str());
    problem->temporary = temporary;
    return fail(WriteFailure::kReplace, code);
  }
  return true;
}

}  // namespace vorlix::file_io
