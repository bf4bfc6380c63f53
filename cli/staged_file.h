// Files a command creates, written under temporary names beside their targets and
// put in place only when every one of them is complete, so that a failure leaves
// each target as it was before the command ran. The temporaries are named as
// leftovers.h says, so that what a killed run leaves is found and cleared later.
#pragma once

#include <initializer_list>
#include <string>

namespace cli {

class StagedFile {
 public:
  // Creates an empty temporary file in the folder of `target` (so that the rename
  // into place stays on one file system), after clearing what killed runs left in
  // that folder. `what` names the file in messages ("out.wav", "project p.vrlx").
  StagedFile(std::string target, std::string what);
  // Removes the temporary file unless it was put in place.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // The open temporary file; -1 once closed or given away.
  int Fd() const { return fd_; }
  // Gives the descriptor to a writer that closes it itself.
  int TakeFd();
  // Closes the descriptor if still held; fails naming the file when closing fails.
  void Close();
  const std::string& Target() const { return target_; }
  // The temporary file's own name, for reading it back before it is put in place.
  const std::string& Temporary() const { return temporary_; }
  const std::string& What() const { return what_; }
  // Fails naming the file, e.g. "cannot write out.wav: disk full".
  [[noreturn]] void Fail(const std::string& why) const;

 private:
  friend void PutInPlace(std::initializer_list<StagedFile*> files);
  // Flushes the written file to the disk, so that a rename that survives a power
  // loss never names an empty or partial file.
  void Sync() const;
  void Release();  // forgets the temporary once it is renamed

  std::string target_;
  std::string what_;
  std::string temporary_;
  int fd_ = -1;
  // A second descriptor of the temporary, kept to the end: it holds the lock that
  // tells other runs the file is alive, and flushes the file after a writer that
  // closes its own descriptor (libsndfile) is done.
  int lock_fd_ = -1;
  int slot_ = -1;  // where a signal handler finds the temporary name
  bool placed_ = false;
};

// Flushes each file to the disk, then renames each over its target, in the order
// given, and flushes the targets' folders. If one cannot be put in place, the files
// already renamed are taken back: a target that existed gets its earlier contents
// again, one that did not is removed. Then fails naming the file. Put the file whose
// rename is most likely to fail last.
// Several files are replaced together under a journal (pair_journal.h) written
// before the first rename, so that a run killed between the renames is settled by
// the next. SIGINT, SIGTERM and SIGHUP wait while the files are being put in place.
void PutInPlace(std::initializer_list<StagedFile*> files);

}  // namespace cli
