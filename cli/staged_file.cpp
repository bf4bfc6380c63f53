#include "staged_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "error.h"
#include "leftovers.h"
#include "pair_journal.h"

namespace cli {
namespace {

// The signals that end the program with its temporary files removed. One ignored
// when the program started (nohup, a script's `&`) stays ignored.
constexpr int kHandled[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kHandledCount = static_cast<int>(sizeof kHandled / sizeof kHandled[0]);

// The temporary files being written, removed if the program is interrupted. A
// signal handler may only read plain memory, so the names live in fixed slots.
constexpr int kSlots = 4;
char g_temporary[kSlots][4096];
volatile std::sig_atomic_t g_in_use[kSlots] = {};
int g_slots_in_use = 0;
struct sigaction g_previous[kHandledCount];
bool g_installed[kHandledCount] = {};

extern "C" void RemoveTemporariesAndDie(int signal_number) {
  for (int i = 0; i < kSlots; ++i)
    if (g_in_use[i]) ::unlink(g_temporary[i]);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void InstallHandlers() {
  for (int i = 0; i < kHandledCount; ++i) {
    g_installed[i] = false;
    if (::sigaction(kHandled[i], nullptr, &g_previous[i]) != 0 || g_previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int s : kHandled) sigaddset(&action.sa_mask, s);
    g_installed[i] = ::sigaction(kHandled[i], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int i = 0; i < kHandledCount; ++i)
    if (g_installed[i]) ::sigaction(kHandled[i], &g_previous[i], nullptr);
}

// A slot for `path`, or -1 when none is free or the name is too long: such a file is
// still removed on failure, only not on a signal.
int TakeSlot(const std::string& path) {
  if (path.size() >= sizeof(g_temporary[0])) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_in_use[i]) continue;
    std::memcpy(g_temporary[i], path.c_str(), path.size() + 1);
    g_in_use[i] = 1;
    if (g_slots_in_use++ == 0) InstallHandlers();
    return i;
  }
  return -1;
}

void FreeSlot(int slot) {
  if (slot < 0) return;
  g_in_use[slot] = 0;
  if (--g_slots_in_use == 0) RestoreHandlers();
}

// Holds back the handled signals for its lifetime: a replacement, once begun, ends
// whole or taken back, and an interruption takes effect after it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kHandled) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// File systems that cannot flush a folder, or a file of theirs, say so with these.
bool CannotSync(int e) { return e == EINVAL || e == EROFS || e == ENOTSUP; }

// Makes the names in `folder` (renames, new and removed files) last through a power
// loss. Best effort: the renames are done by then, and a folder that cannot be
// flushed does not undo them.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

// A second name for the file at `path`, `backup`, so that it can be brought back after
// it has been replaced; false when there is no file there. Fails naming `what`.
bool KeepEarlier(const std::string& path, const std::string& backup, const std::string& what) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  // A folder cannot be replaced by a file; its rename fails and nothing needs keeping.
  if (S_ISDIR(st.st_mode)) return false;
  if (::link(path.c_str(), backup.c_str()) == 0) return true;
  // A file system without hard links: the earlier file moves aside for a moment.
  if (errno != EEXIST && ::rename(path.c_str(), backup.c_str()) == 0) return true;
  Fail("cannot write " + what + ": cannot keep the earlier file while replacing it: " + std::strerror(errno));
}

// The journal of a replacement of several files, on the disk from its constructor
// until Remove; held locked meanwhile, so no other run settles it.
class Journal {
 public:
  Journal(const std::vector<PairEntry>& entries, const StagedFile& first) {
    std::string name = LeftoverName(first.Target(), LeftoverKind::kJournal);
    fd_ = ::mkostemps(name.data(), SuffixLength(LeftoverKind::kJournal), O_CLOEXEC);
    if (fd_ < 0) first.Fail(std::string("cannot create its journal: ") + std::strerror(errno));
    name_ = std::move(name);
    ::flock(fd_, LOCK_EX);
    const std::string bytes = EncodeJournal(entries);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Abandon(first, wrote < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(wrote);
    }
    if (::fsync(fd_) != 0 && !CannotSync(errno)) Abandon(first, errno);
  }
  ~Journal() { Remove(); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  void Remove() {
    if (fd_ < 0) return;
    ::unlink(name_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  [[noreturn]] void Abandon(const StagedFile& first, int e) {
    Remove();
    first.Fail(std::string("cannot write its journal: ") + std::strerror(e));
  }

  std::string name_;
  int fd_ = -1;
};

}  // namespace

StagedFile::StagedFile(std::string target, std::string what) : target_(std::move(target)), what_(std::move(what)) {
  ClearLeftovers(FolderOf(target_));
  std::string temporary = LeftoverName(target_, LeftoverKind::kTemporary);
  fd_ = ::mkostemps(temporary.data(), SuffixLength(LeftoverKind::kTemporary), O_CLOEXEC);
  if (fd_ < 0) cli::Fail("cannot create " + what_ + ": " + std::strerror(errno));
  temporary_ = std::move(temporary);
  slot_ = TakeSlot(temporary_);
  lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_EX);
  // mkstemp makes the file private; the result should get the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_) ::unlink(temporary_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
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

void StagedFile::Sync() const {
  if (lock_fd_ < 0) Fail("cannot flush it to the disk");
  if (::fsync(lock_fd_) != 0 && !CannotSync(errno)) Fail(std::strerror(errno));
}

void StagedFile::Release() {
  placed_ = true;
  FreeSlot(slot_);
  slot_ = -1;
}

void StagedFile::Fail(const std::string& why) const { cli::Fail("cannot write " + what_ + ": " + why); }

void PutInPlace(std::initializer_list<StagedFile*> files) {
  for (StagedFile* file : files) {
    file->Close();
    file->Sync();
  }
  const SignalsHeld held;
  if (files.size() == 1) {
    StagedFile& file = **files.begin();
    if (std::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) file.Fail(std::strerror(errno));
    file.Release();
    SyncFolder(FolderOf(file.target_));
    return;
  }

  std::vector<PairEntry> entries;
  std::vector<std::string> folders;
  for (const StagedFile* file : files) {
    PairEntry e;
    e.target = Absolute(file->target_);
    e.temporary = Absolute(file->temporary_);
    struct stat st;
    if (::fstat(file->lock_fd_, &st) != 0) file->Fail(std::strerror(errno));
    e.device = st.st_dev;
    e.inode = st.st_ino;
    entries.push_back(std::move(e));
    const std::string folder = FolderOf(file->target_);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  // The last rename completes the replacement: its target's earlier file need not be
  // kept. The others' backups are named after their temporaries.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i)
    entries[i].backup = SiblingName(entries[i].temporary, LeftoverKind::kBackup);
  Journal journal(entries, **files.begin());
  std::size_t index = 0;
  try {
    for (const StagedFile* file : files) {
      PairEntry& e = entries[index++];
      if (!e.backup.empty() && !KeepEarlier(file->target_, e.backup, file->what_)) e.backup.clear();
    }
    // The journal and the backups are on the disk before the first rename.
    for (const std::string& folder : folders) SyncFolder(folder);
    // Each rename on the disk before the next: after a power loss, the last target
    // holding its new file means every other one does.
    for (StagedFile* file : files) {
      if (std::rename(file->temporary_.c_str(), file->target_.c_str()) != 0) file->Fail(std::strerror(errno));
      file->Release();
      SyncFolder(FolderOf(file->target_));
    }
  } catch (const Error&) {
    SettlePair(entries);
    for (const std::string& folder : folders) SyncFolder(folder);
    throw;
  }
  journal.Remove();
  SettlePair(entries);
}

}  // namespace cli
