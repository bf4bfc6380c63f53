// What a run leaves beside its targets while it works, named so that a later run can
// tell it from anything else, and the clearing of what a killed run left behind.
//
// Every such file is named `<target>.vorlix-fx-<pid>-<start>-<6 random>.<kind>`:
// the process id of the run that made it and that process's start time (clock ticks
// after boot, as /proc gives it), so that a process id used again by another program
// is not taken for the owner. The kinds:
//   tmp   a file being written, put in place by a rename
//   old   a second name for a target's earlier contents while a pair is replaced
//   pair  the journal of a pair replacement (see pair_journal.h)
// A temporary and a journal are also held locked (flock) by their owner while it
// lives, which protects them where a process id means nothing to us (a run in another
// PID namespace, or on another machine over a shared folder).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace cli {

enum class LeftoverKind { kTemporary, kBackup, kJournal };

// This process as the names record it: "<pid>-<start>".
const std::string& OwnerTag();

// The name for `target`'s file of `kind`, with `random` (6 characters) in its place;
// "XXXXXX" gives a pattern for mkostemps, whose suffix is SuffixLength(kind) long.
std::string LeftoverName(const std::string& target, LeftoverKind kind, const std::string& random = "XXXXXX");
int SuffixLength(LeftoverKind kind);
// The name of `kind` that goes with the file `name` made by LeftoverName: the same
// target, owner and random part.
std::string SiblingName(const std::string& name, LeftoverKind kind);

struct ParsedLeftover {
  std::string target;  // the target's file name, without its folder
  pid_t pid = 0;
  unsigned long long start = 0;
  std::string owner;   // "<pid>-<start>"
  std::string random;  // the 6 characters
  LeftoverKind kind = LeftoverKind::kTemporary;
};

// The parts of a file name (without a folder) made by LeftoverName; nothing for any
// other name.
std::optional<ParsedLeftover> ParseLeftover(const std::string& file_name);

// True when no process runs as `pid` that started at `start`. A process that exists
// but whose start cannot be read counts as the owner.
bool OwnerIsGone(pid_t pid, unsigned long long start);

// The folder of `path` ("." for a bare name).
std::string FolderOf(const std::string& path);

// Clears what killed runs left in `folder`, once per folder per process: finishes or
// takes back the pair replacements they interrupted, then removes their temporaries
// and backups. Touches only regular files of this user whose names ParseLeftover
// takes, whose owner is gone and which no process holds locked; never follows a
// symbolic link. Best effort: what cannot be cleared is left, and nothing fails.
void ClearLeftovers(const std::string& folder);

}  // namespace cli
