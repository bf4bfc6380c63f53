// Project file reading and replacing with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_io.h"

namespace vorlix::file_io {

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<unsigned char>* bytes,
                     ReadProblem* problem) {
  auto fail = [&](ReadFailure failure, int e) {
    problem->failure = failure;
    if (e != 0) problem->reason = std::strerror(e);
    return false;
  };
  // Without blocking, so that a FIFO named by mistake is refused below instead of
  // waiting for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(ReadFailure::kOpen, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(ReadFailure::kRead, errno);
  if (S_ISDIR(st.st_mode)) return fail(ReadFailure::kDirectory, 0);
  if (!S_ISREG(st.st_mode)) return fail(ReadFailure::kNotRegular, 0);
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) {
    problem->size = st.st_size < 0 ? 0 : static_cast<std::uintmax_t>(st.st_size);
    return fail(ReadFailure::kTooLarge, 0);
  }
  bytes->assign(static_cast<std::size_t>(st.st_size), 0);
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(ReadFailure::kRead, errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes->resize(done);
  return true;
}

bool WriteInPlace(const std::string& path, const std::vector<unsigned char>& bytes, WriteProblem* problem) {
  // A fresh name that no one else can have planted (a link there would be followed),
  // given the permissions a plain new file would get.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    problem->failure = WriteFailure::kCreate;
    problem->reason = std::strerror(errno);
    return false;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written;) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      written = false;
    }
  }
  // On the disk before the rename, so that the name never leads to an empty or
  // partial file after a power loss (a file system that cannot flush says EINVAL).
  if (written && ::fsync(fd) != 0 && errno != EINVAL) written = false;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    problem->failure = WriteFailure::kWrite;
    problem->reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // rename replaces an existing file in one step.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    problem->failure = WriteFailure::kReplace;
    problem->temporary = temporary;
    problem->reason = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  // The rename itself lasts through a power loss once the folder is flushed. The file
  // is in place by now: a folder that cannot be flushed is no failure of the save.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace vorlix::file_io
