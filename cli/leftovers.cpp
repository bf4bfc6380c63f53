// Names of the files a run works with beside its targets, and clearing those of runs
// that were killed.
#include "leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "pair_journal.h"

namespace cli {
namespace {

constexpr char kMark[] = ".vorlix-fx-";
constexpr std::size_t kRandomLength = 6;

const char* Suffix(LeftoverKind kind) {
  switch (kind) {
    case LeftoverKind::kBackup: return ".old";
    case LeftoverKind::kJournal: return ".pair";
    default: return ".tmp";
  }
}

// The start of process `pid` in clock ticks after boot: the 22nd field of
// /proc/<pid>/stat, counted after the command name, which may hold spaces and ')'.
std::optional<unsigned long long> StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos || field.size() > 19)
    return std::nullopt;
  return std::stoull(field);
}

std::optional<unsigned long long> ParseDigits(const std::string& text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(text);
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A leftover of another run, found in the folder open as `dir`.
struct Found {
  std::string name;
  ParsedLeftover parsed;
};

// Opens the regular file `name` in `dir` without following a link and takes its lock
// if no one holds it; -1 when it is not such a file of this user, or is locked.
int OpenUnlocked(int dir, const std::string& name) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > (1u << 20)) return {};  // no journal of ours is this large
  }
}

void ClearNow(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  std::vector<Found> found;
  while (const dirent* entry = ::readdir(listing)) {
    std::optional<ParsedLeftover> parsed = ParseLeftover(entry->d_name);
    if (!parsed || parsed->owner == OwnerTag() || !OwnerIsGone(parsed->pid, parsed->start)) continue;
    struct stat st;
    if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    found.push_back({entry->d_name, std::move(*parsed)});
  }
  const int dir = ::dirfd(listing);
  // Journals first: their backups and temporaries are how an interrupted pair is settled.
  std::vector<std::string> unsettled_owners;
  for (const Found& f : found) {
    if (f.parsed.kind != LeftoverKind::kJournal) continue;
    const int fd = OpenUnlocked(dir, f.name);
    if (fd < 0) {
      unsettled_owners.push_back(f.parsed.owner);
      continue;
    }
    const std::optional<std::vector<PairEntry>> entries = DecodeJournal(ReadAll(fd), f.parsed.owner);
    // A journal that does not read whole was cut short while being written, before
    // any rename, so there is nothing to settle.
    if (entries) SettlePair(*entries);
    ::unlinkat(dir, f.name.c_str(), 0);
    ::close(fd);
  }
  for (const Found& f : found) {
    if (f.parsed.kind == LeftoverKind::kTemporary) {
      const int fd = OpenUnlocked(dir, f.name);
      if (fd < 0) continue;
      ::unlinkat(dir, f.name.c_str(), 0);
      ::close(fd);
    } else if (f.parsed.kind == LeftoverKind::kBackup) {
      // A backup outlives its journal only after its pair was complete: it is an
      // earlier file's second name, no longer wanted.
      bool unsettled = false;
      for (const std::string& owner : unsettled_owners) unsettled = unsettled || owner == f.parsed.owner;
      if (!unsettled) ::unlinkat(dir, f.name.c_str(), 0);
    }
  }
  ::closedir(listing);
}

}  // namespace

const std::string& OwnerTag() {
  static const std::string tag = [] {
    const pid_t pid = ::getpid();
    return std::to_string(pid) + "-" + std::to_string(StartTime(pid).value_or(0));
  }();
  return tag;
}

int SuffixLength(LeftoverKind kind) { return static_cast<int>(std::char_traits<char>::length(Suffix(kind))); }

std::string LeftoverName(const std::string& target, LeftoverKind kind, const std::string& random) {
  return target + kMark + OwnerTag() + "-" + random + Suffix(kind);
}

std::string SiblingName(const std::string& name, LeftoverKind kind) {
  return name.substr(0, name.rfind('.')) + Suffix(kind);
}

std::optional<ParsedLeftover> ParseLeftover(const std::string& file_name) {
  const std::size_t mark = file_name.rfind(kMark);
  if (mark == std::string::npos || mark == 0 || file_name.find('/') != std::string::npos) return std::nullopt;
  ParsedLeftover parsed;
  parsed.target = file_name.substr(0, mark);
  const std::string rest = file_name.substr(mark + std::char_traits<char>::length(kMark));
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string suffix = rest.substr(dot);
  bool known = false;
  for (const LeftoverKind kind : {LeftoverKind::kTemporary, LeftoverKind::kBackup, LeftoverKind::kJournal}) {
    if (suffix == Suffix(kind)) parsed.kind = kind, known = true;
  }
  if (!known) return std::nullopt;
  // "<pid>-<start>-<random>"
  const std::string body = rest.substr(0, dot);
  const std::size_t first = body.find('-');
  const std::size_t second = first == std::string::npos ? first : body.find('-', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const auto pid = ParseDigits(body.substr(0, first));
  const auto start = ParseDigits(body.substr(first + 1, second - first - 1));
  parsed.random = body.substr(second + 1);
  if (!pid || !start || *pid == 0 || *pid > 0x7FFFFFFF || parsed.random.size() != kRandomLength) return std::nullopt;
  for (const char c : parsed.random)
    if (!IsAlnum(c)) return std::nullopt;
  parsed.pid = static_cast<pid_t>(*pid);
  parsed.start = *start;
  parsed.owner = body.substr(0, second);
  return parsed;
}

bool OwnerIsGone(pid_t pid, unsigned long long start) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  const std::optional<unsigned long long> now = StartTime(pid);
  return now && *now != start;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void ClearLeftovers(const std::string& folder) {
  static std::vector<std::pair<dev_t, ino_t>> cleared;
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  for (const auto& [dev, ino] : cleared)
    if (dev == st.st_dev && ino == st.st_ino) return;
  cleared.emplace_back(st.st_dev, st.st_ino);
  ClearNow(folder);
}

}  // namespace cli
