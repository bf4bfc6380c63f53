#include "staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"

namespace cli {
namespace {

// The temporary files being written, removed if the program is interrupted. A
// signal handler may only read plain memory, so the names live in fixed slots.
constexpr int kSlots = 4;
char g_temporary[kSlots][4096];
volatile std::sig_atomic_t g_in_use[kSlots] = {};
int g_slots_in_use = 0;
void (*g_previous_int)(int) = SIG_DFL;
void (*g_previous_term)(int) = SIG_DFL;

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  for (int i = 0; i < kSlots; ++i)
    if (g_in_use[i]) ::unlink(g_temporary[i]);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// A slot for `path`, or -1 when none is free or the name is too long: such a file is
// still removed on failure, only not on a signal.
int TakeSlot(const std::string& path) {
  if (path.size() >= sizeof(g_temporary[0])) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_in_use[i]) continue;
    std::memcpy(g_temporary[i], path.c_str(), path.size() + 1);
    g_in_use[i] = 1;
    if (g_slots_in_use++ == 0) {
      g_previous_int = std::signal(SIGINT, RemoveTemporariesAndDie);
      g_previous_term = std::signal(SIGTERM, RemoveTemporariesAndDie);
    }
    return i;
  }
  return -1;
}

void FreeSlot(int slot) {
  if (slot < 0) return;
  g_in_use[slot] = 0;
  if (--g_slots_in_use == 0) {
    std::signal(SIGINT, g_previous_int);
    std::signal(SIGTERM, g_previous_term);
  }
}

// A second name for the file at `path`, so that it can be brought back after it has
// been replaced; "" when there is no file there. Fails naming `what`.
std::string KeepEarlier(const std::string& path, const std::string& what) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  // A folder cannot be replaced by a file; its rename fails and nothing needs keeping.
  if (S_ISDIR(st.st_mode)) return {};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string backup = path + ".old-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::link(path.c_str(), backup.c_str()) == 0) return backup;
    if (errno == EEXIST) continue;
    // A file system without hard links: the earlier file moves aside for a moment.
    if (::rename(path.c_str(), backup.c_str()) == 0) return backup;
    break;
  }
  Fail("cannot write " + what + ": cannot keep the earlier file while replacing it: " + std::strerror(errno));
}

// Brings the file kept at `backup` back to `path`. When `path` still is that file
// (a second link to it), the extra name only needs removing.
void PutBack(const std::string& backup, const std::string& path) {
  struct stat kept, now;
  if (::lstat(backup.c_str(), &kept) == 0 && ::lstat(path.c_str(), &now) == 0 && kept.st_dev == now.st_dev &&
      kept.st_ino == now.st_ino) {
    ::unlink(backup.c_str());
    return;
  }
  ::rename(backup.c_str(), path.c_str());
}

}  // namespace

StagedFile::StagedFile(std::string target, std::string what) : target_(std::move(target)), what_(std::move(what)) {
  std::string temporary = target_ + ".XXXXXX";
  fd_ = ::mkstemp(temporary.data());
  if (fd_ < 0) cli::Fail("cannot create " + what_ + ": " + std::strerror(errno));
  temporary_ = std::move(temporary);
  slot_ = TakeSlot(temporary_);
  // mkstemp makes the file private; the result should get the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_) ::unlink(temporary_.c_str());
  FreeSlot(slot_);
}

int StagedFile::TakeFd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void StagedFile::Close() {
  if (fd_ < 0) return;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) Fail(std::strerror(errno));
}

void StagedFile::Fail(const std::string& why) const { cli::Fail("cannot write " + what_ + ": " + why); }

void PutInPlace(std::initializer_list<StagedFile*> files) {
  struct Placed {
    StagedFile* file;
    std::string backup;
  };
  std::vector<Placed> placed;
  const auto take_back = [&] {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (it->backup.empty()) ::unlink(it->file->target_.c_str());
      else PutBack(it->backup, it->file->target_);
    }
  };
  try {
    std::size_t index = 0;
    for (StagedFile* file : files) {
      file->Close();
      // The last file's rename is the last step: nothing after it can fail, so the
      // file it replaces need not be kept.
      const bool last = ++index == files.size();
      std::string backup = last ? std::string() : KeepEarlier(file->target_, file->what_);
      if (std::rename(file->temporary_.c_str(), file->target_.c_str()) != 0) {
        const int e = errno;
        if (!backup.empty()) PutBack(backup, file->target_);
        file->Fail(std::strerror(e));
      }
      file->placed_ = true;
      placed.push_back({file, std::move(backup)});
    }
  } catch (const Error&) {
    take_back();
    throw;
  }
  for (const Placed& p : placed)
    if (!p.backup.empty()) ::unlink(p.backup.c_str());
}

}  // namespace cli
