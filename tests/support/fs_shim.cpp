// Tracing of, and signals at, the file-system calls that make a write crash-safe:
// preloaded into a program (LD_PRELOAD), or linked into a test program that exports
// its symbols, where it stands in front of the C library's functions.
//
//   FS_SHIM_LOG=FILE           appends a line per call: "fsync PATH", "rename FROM TO",
//                              "link FROM TO" (PATH as /proc names the descriptor's file)
//   FS_SHIM_RAISE=CALL:N:SIG   raises signal SIG just before the Nth call of CALL
//                              (fsync, rename or link) is carried out
//
// Read at every call, so that a test program can turn them on and off around a call.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<int> g_calls[3];
constexpr const char* kCalls[3] = {"fsync", "rename", "link"};

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void Log(const std::string& line) {
  const char* path = std::getenv("FS_SHIM_LOG");
  if (!path || !*path) return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) < 0) {
    // A trace that cannot be written shows as a missing line in the test.
  }
  ::close(fd);
}

// Counts a call of kCalls[which] and raises the signal asked for at its number.
void Arrive(int which) {
  const int number = ++g_calls[which];
  const char* request = std::getenv("FS_SHIM_RAISE");
  if (!request) return;
  const std::string text = request;
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || text.substr(0, first) != kCalls[which]) return;
  if (std::atoi(text.substr(first + 1, second - first - 1).c_str()) == number)
    std::raise(std::atoi(text.substr(second + 1).c_str()));
}

std::string FdPath(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int fsync(int fd) {
  Arrive(0);
  Log("fsync " + FdPath(fd));
  static const auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  Arrive(0);
  Log("fsync " + FdPath(fd));
  static const auto next = Next<int (*)(int)>("fdatasync");
  return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  Arrive(1);
  Log(std::string("rename ") + from + " " + to);
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

extern "C" int link(const char* from, const char* to) noexcept {
  Arrive(2);
  Log(std::string("link ") + from + " " + to);
  static const auto next = Next<int (*)(const char*, const char*)>("link");
  return next(from, to);
}
