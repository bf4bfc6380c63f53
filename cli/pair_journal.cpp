// Writing, reading and settling the journal of a pair replacement.
#include "pair_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "leftovers.h"

namespace cli {
namespace {

// DecodeJournal refuses any bytes that do not begin with exactly this line.
constexpr std::string_view kHeader = "vorlix-fx pair journal 1\n";
// target, temporary, backup, device, inode.
constexpr int kFieldsPerEntry = 5;

// Accepts 1 to 20 decimal digits and refuses values beyond unsigned long long, checking before
// each step. With value 1844674407370955161, digit 5 gives a limit of 1844674407370955161, which
// is not exceeded, so the result is 18446744073709551615. Digit 6 lowers the limit to
// 1844674407370955160, which is exceeded, so the text is refused.
std::optional<unsigned long long> ParseUnsigned(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  unsigned long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned long long digit = static_cast<unsigned long long>(c - '0');
    if (value > (~0ull - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether `path` is a name of `owner`'s of `kind` for `target`, in the target's folder.
bool OwnersFileFor(const std::string& path, const std::string& target, const std::string& owner, LeftoverKind kind) {
  // The name must parse as this owner's leftover of `kind`, and the target and folder recorded in
  // that name must match the entry's target. A journal therefore never leads settling to files
  // beside another target.
  const std::optional<ParsedLeftover> parsed = ParseLeftover(FileName(path));
  return parsed && parsed->owner == owner && parsed->kind == kind && parsed->target == FileName(target) &&
         FolderOf(path) == FolderOf(target);
}

// lstat does not follow a link. True only for a regular file with the recorded device and inode,
// that is, the temporary's own file.
bool Holds(const std::string& path, const PairEntry& entry) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == entry.device &&
         st.st_ino == entry.inode;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Each field ends in a NUL byte, so a path may hold newlines. Device and inode are written in
// decimal.
std::string EncodeJournal(const std::vector<PairEntry>& entries) {
  std::string text(kHeader);
  for (const PairEntry& e : entries) {
    for (const std::string& field :
         {e.target, e.temporary, e.backup, std::to_string(e.device), std::to_string(e.inode)}) {
      text += field;
      text += '\0';
    }
  }
  return text;
}

std::optional<std::vector<PairEntry>> DecodeJournal(const std::string& bytes, const std::string& owner) {
  if (bytes.compare(0, kHeader.size(), kHeader) != 0) return std::nullopt;
  std::vector<std::string> fields;
  // Bytes left after the last NUL mean the journal was cut off partway through a field, so nothing
  // is returned.
  for (std::size_t at = kHeader.size(); at < bytes.size();) {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return std::nullopt;
    fields.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  // An empty journal, or one ending partway through an entry, is refused.
  if (fields.empty() || fields.size() % kFieldsPerEntry != 0) return std::nullopt;
  std::vector<PairEntry> entries;
  for (std::size_t i = 0; i < fields.size(); i += kFieldsPerEntry) {
    PairEntry e;
    e.target = fields[i];
    e.temporary = fields[i + 1];
    e.backup = fields[i + 2];
    const auto device = ParseUnsigned(fields[i + 3]);
    const auto inode = ParseUnsigned(fields[i + 4]);
    if (!device || !inode || e.target.empty() || e.target.front() != '/') return std::nullopt;
    e.device = static_cast<dev_t>(*device);
    e.inode = static_cast<ino_t>(*inode);
    if (!OwnersFileFor(e.temporary, e.target, owner, LeftoverKind::kTemporary)) return std::nullopt;
    if (!e.backup.empty() && !OwnersFileFor(e.backup, e.target, owner, LeftoverKind::kBackup)) return std::nullopt;
    entries.push_back(std::move(e));
  }
  return entries;
}

bool SettlePair(const std::vector<PairEntry>& entries) {
  if (entries.empty()) return true;
  // The last file's rename is the final step, so its target holding the temporary's inode means
  // every rename before it was done.
  const bool complete = Holds(entries.back().target, entries.back());
  if (complete) {
    for (const PairEntry& e : entries)
      if (!e.backup.empty()) ::unlink(e.backup.c_str());
    return true;
  }
  // Undoes the renames in reverse order. For each entry, a temporary still under its own name is
  // removed, and a target holding the temporary gets its backup back, or is removed where no
  // backup exists.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const PairEntry& e = *it;
    if (Holds(e.temporary, e)) ::unlink(e.temporary.c_str());
    if (Holds(e.target, e)) {
      // No backup was made where the target did not exist before.
      if (!e.backup.empty() && Exists(e.backup)) std::rename(e.backup.c_str(), e.target.c_str());
      else ::unlink(e.target.c_str());
    } else if (!e.backup.empty() && Exists(e.backup)) {
      // Not renamed over: the backup is a second name of the target, or the target
      // itself moved aside where the file system has no hard links.
      if (Exists(e.target)) ::unlink(e.backup.c_str());
      else std::rename(e.backup.c_str(), e.target.c_str());
    }
  }
  // The replacement was not complete, so it has been taken back as far as the files allowed.
  return false;
}

}  // namespace cli
