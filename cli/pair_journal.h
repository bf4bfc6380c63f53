// The journal of a replacement of several files together (the rendered audio and its
// project), so that a run killed between two renames leaves a state the next run can
// settle: every target new, or every target as it was.
//
// The journal is written and flushed to disk before the first rename and removed after
// the last, beside the first target (see leftovers.h for its name). It holds, for each
// file in the order of the renames: the target, the temporary put in place over it,
// the backup that keeps the target's earlier contents (none for the last file: once it
// is renamed the replacement is complete) and the temporary's device and inode, which
// the target has once the rename is done. Paths are absolute, so that a run from
// another folder can settle it.
//
//   "vorlix-fx pair journal 1\n", then per file the fields
//   target, temporary, backup (may be empty), device, inode, each ended by a NUL byte
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct PairEntry {
  std::string target;
  std::string temporary;
  std::string backup;  // "" when the target did not exist or is the last file
  dev_t device = 0;
  ino_t inode = 0;
};

std::string EncodeJournal(const std::vector<PairEntry>& entries);

// The entries of a journal whose temporaries and backups are files of `owner` (see
// leftovers.h) beside their targets; nothing for anything else, which is then not
// acted on.
std::optional<std::vector<PairEntry>> DecodeJournal(const std::string& bytes, const std::string& owner);

// Makes the targets match. When the last target is the file its temporary was, the
// replacement is complete and only the backups are removed. Otherwise every target
// that holds its temporary gets its earlier contents back (or is removed, where there
// was none), and the temporaries not yet renamed are removed. A target that holds
// neither (changed since) is left alone. True when the replacement is complete.
bool SettlePair(const std::vector<PairEntry>& entries);

}  // namespace cli
