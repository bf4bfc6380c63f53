/*
 * Moves standard input into a temporary file, and a finished staged file out to standard output,
 * with one read-and-write loop in 64 KiB blocks. SpooledInput copies all of standard input into a
 * StagedFile in the temporary folder as it is built, then closes it so that its path can be opened
 * elsewhere. CopyToStandardOutput closes the staged file, reopens its temporary by path and copies
 * it out. Each failure ends in Fail with a message that names the stream.
 */
#include "pipe_ends.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "error.h"

namespace cli {
namespace {

// 64 KiB, held on the stack of each Copy call.
constexpr std::size_t kChunk = 1 << 16;

// Writes all of `size` bytes; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Copies `from` to `to` until the end of `from`; an empty string, or what failed.
std::string Copy(int from, int to) {
  char buffer[kChunk];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string("reading: ") + std::strerror(errno);
    if (got == 0) return {};
    if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) return std::strerror(errno);
  }
}

}  // namespace

std::string TemporaryTarget() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  // When the system's temporary folder cannot be found, "/tmp" is used instead.
  if (ec) folder = "/tmp";
  return (folder / "pipe").string();
}

SpooledInput::SpooledInput() : file_(TemporaryTarget(), "a copy of standard input") {
  const std::string failed = Copy(STDIN_FILENO, file_.Fd());
  if (!failed.empty()) Fail("cannot read standard input: " + failed);
  file_.Close();
}

void CopyToStandardOutput(StagedFile& file) {
  // The file is closed first, so that everything written to it is complete before it is reopened
  // for reading.
  file.Close();
  const int fd = ::open(file.Temporary().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(std::string("cannot write standard output: ") + std::strerror(errno));
  // With SIGPIPE ignored, a reader that has gone away makes write fail with EPIPE, which is
  // reported, instead of ending the process; the previous handler is restored before the result is
  // checked.
  void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
  const std::string failed = Copy(fd, STDOUT_FILENO);
  std::signal(SIGPIPE, previous);
  ::close(fd);
  if (!failed.empty()) Fail("cannot write standard output: " + failed);
}

}  // namespace cli
