// A memory file named through /proc/self/fd.
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

// Prints the failed call's name with the system's reason, then aborts: a fuzz run cannot go on
// without its file.
[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

MemoryFile::MemoryFile() : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
  if (fd_ < 0) Die("memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }

void MemoryFile::Fill(const std::uint8_t* data, std::size_t size) {
  // Emptied first, so a shorter input leaves no bytes of the previous one behind.
  if (::ftruncate(fd_, 0) != 0) Die("ftruncate");
  for (std::size_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    // An interrupted write is retried; a short write resumes at `done`, and a write of zero bytes
    // aborts rather than loop forever.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) Die("pwrite");
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace fuzz
