// Project file saver and loader.
#include "vorlix/file.h"

#include <cstring>

#include "file_io.h"
#include "vorlix/little_endian.h"

namespace {

// Open refuses any file whose first four bytes differ from these.
constexpr unsigned char kMagic[4] = {'V', 'R', 'L', 'X'};
// Open accepts only this exact version number, so any file stamped with another value is refused.
constexpr std::uint32_t kVersion = 1;
// The file header is the magic followed by the version as four little-endian bytes; blocks start
// right after it.
constexpr std::size_t kHeaderSize = 8;
// Each block begins with a 4-byte tag and a 4-byte little-endian data size, followed by that many
// data bytes.
constexpr std::size_t kBlockHeaderSize = 8;

}  // namespace

// The limit covers only the block bytes in body_; FileBytes adds the 8-byte header on top of it.
KrnFileSaver::KrnFileSaver(std::size_t limit) : limit_(limit) {}

bool KrnFileSaver::Append(const void* data, std::size_t length) {
  // Comparing against the room left keeps the sum from wrapping, since body_ never exceeds limit_.
  // For example, with limit 100 and 96 bytes held, a length of 5 exceeds 4 and fails. Once failed_
  // is set, every later call is refused.
  if (failed_ || length > limit_ - body_.size()) {
    failed_ = true;
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  body_.insert(body_.end(), bytes, bytes + length);
  return true;
}

int KrnFileSaver::SaveTag(const char* tag) {
  ++calls_;
  // Calls must come as tag, size, then data. A call out of that order, or a tag that is not
  // exactly four characters, sets failed_ for good.
  if (expect_ != Expect::kTag || !tag || std::strlen(tag) != 4) {
    failed_ = true;
    return 0;
  }
  if (!Append(tag, 4)) return 0;
  expect_ = Expect::kSize;
  return 1;
}

int KrnFileSaver::SaveBlockSize(unsigned long size) {
  ++calls_;
  // The size must fit in the 4-byte field of the block header.
  if (expect_ != Expect::kSize || size > 0xFFFFFFFFul) {
    failed_ = true;
    return 0;
  }
  unsigned char bytes[4];
  vorlix::StoreLe32(bytes, static_cast<std::uint32_t>(size));
  if (!Append(bytes, 4)) return 0;
  remaining_ = static_cast<std::uint32_t>(size);
  // A zero-size block is complete at once, so the next call must be a tag.
  expect_ = remaining_ == 0 ? Expect::kTag : Expect::kData;
  return 1;
}

int KrnFileSaver::SaveDataToFile(const void* data, unsigned long length) {
  ++calls_;
  // Data may come in several pieces, each at most what is still owed. With a size of 8, pieces of
  // 5 and 3 pass, but 5 and then 4 fails.
  if (expect_ != Expect::kData || !data || length > remaining_) {
    failed_ = true;
    return 0;
  }
  if (!Append(data, length)) return 0;
  remaining_ -= static_cast<std::uint32_t>(length);
  if (remaining_ == 0) expect_ = Expect::kTag;
  return 1;
}

std::vector<unsigned char> KrnFileSaver::FileBytes() const {
  // An empty result means a step failed or a block is still waiting for its size or data;
  // WriteFile reports that as incomplete. A saver with no blocks still yields the 8-byte header.
  if (failed_ || expect_ != Expect::kTag) return {};
  std::vector<unsigned char> file(kHeaderSize);
  std::memcpy(file.data(), kMagic, 4);
  vorlix::StoreLe32(file.data() + 4, kVersion);
  file.insert(file.end(), body_.begin(), body_.end());
  return file;
}

bool KrnFileSaver::WriteFile(const std::string& path, std::string* error) const {
  const std::vector<unsigned char> file = FileBytes();
  if (file.empty()) {
    if (error) *error = "the project data is incomplete; nothing was written";
    return false;
  }
  vorlix::file_io::WriteProblem problem;
  if (vorlix::file_io::WriteInPlace(path, file, &problem)) return true;
  if (error) {
    switch (problem.failure) {
      case vorlix::file_io::WriteFailure::kCreate:
        *error = "cannot create a file beside " + path + ": " + problem.reason;
        break;
      case vorlix::file_io::WriteFailure::kReplace:
        *error = "cannot rename " + problem.temporary + " to " + path + ": " + problem.reason;
        break;
      default:
        *error = "cannot write " + path + ": " + problem.reason;
        break;
    }
  }
  return false;
}

// Every block is checked to lie within the file before the bytes are kept, so later reads at
// position_ stay inside. On any failure the loader is left empty.
bool KrnFileLoader::Open(std::vector<unsigned char> file, std::string* error) {
  file_.clear();
  position_ = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, 4) != 0)
    return fail("not a project file (bad magic)");
  const std::uint32_t version = vorlix::LoadLe32(file.data() + 4);
  if (version != kVersion)
    return fail("unsupported project file version " + std::to_string(version));
  // Here is a trace of a 30-byte file. The header ends at 8, a block there of size 6 moves to 22,
  // and the 8 bytes left must then be a block of size 0, which ends at 30.
  for (std::size_t at = kHeaderSize; at < file.size();) {
    if (file.size() - at < kBlockHeaderSize)
      return fail("truncated block header at byte " + std::to_string(at));
    const std::uint32_t size = vorlix::LoadLe32(file.data() + at + 4);
    // The size is compared with the bytes remaining rather than added to at, so a huge 32-bit size
    // cannot wrap the sum.
    if (size > file.size() - at - kBlockHeaderSize)
      return fail("block at byte " + std::to_string(at) + " runs past the end of the file");
    at += kBlockHeaderSize + size;
  }
  file_ = std::move(file);
  position_ = kHeaderSize;
  return true;
}

bool KrnFileLoader::OpenFile(const std::string& path, std::string* error, std::size_t size_limit) {
  file_.clear();
  position_ = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::vector<unsigned char> bytes;
  vorlix::file_io::ReadProblem problem;
  if (!vorlix::file_io::ReadRegularFile(path, size_limit, &bytes, &problem)) {
    switch (problem.failure) {
      case vorlix::file_io::ReadFailure::kOpen:
        return fail("cannot open " + path + ": " + problem.reason);
      case vorlix::file_io::ReadFailure::kDirectory:
        return fail(path + " is a directory, not a project file");
      case vorlix::file_io::ReadFailure::kNotRegular:
        return fail(path + " is not a regular file, so not a project file");
      case vorlix::file_io::ReadFailure::kTooLarge:
        return fail(path + " is " + std::to_string(problem.size) + " bytes, more than a project file can be (" +
                    std::to_string(size_limit) + ")");
      default:
        return fail("cannot read " + path + ": " + problem.reason);
    }
  }
  std::string why;
  if (!Open(std::move(bytes), &why)) return fail(path + ": " + why);
  return true;
}

// Only compares the current tag; the position does not move. The tag given must be four characters
// long.
bool KrnFileLoader::GetInfoIfTag(char* const tag) {
  if (AtEnd() || !tag || std::strlen(tag) != 4) return false;
  return std::memcmp(file_.data() + position_, tag, 4) == 0;
}

unsigned long KrnFileLoader::TagDataSize() const {
  return AtEnd() ? 0 : vorlix::LoadLe32(file_.data() + position_ + 4);
}

// Counts from the current block to the end without moving the position.
std::size_t KrnFileLoader::BlocksLeft() const {
  std::size_t count = 0;
  // Open checked that every block lies inside the file.
  for (std::size_t at = position_; at < file_.size(); at += kBlockHeaderSize + vorlix::LoadLe32(file_.data() + at + 4)) ++count;
  return count;
}

std::string KrnFileLoader::TagAtHand() const {
  if (AtEnd()) return {};
  return std::string(reinterpret_cast<const char*>(file_.data() + position_), 4);
}

// The destination must hold TagDataSize bytes. A null destination just skips the block, and the
// position always moves past it.
void KrnFileLoader::CopyTagDataToPointer(void* destination) {
  if (AtEnd()) return;
  const unsigned long size = TagDataSize();
  if (destination && size > 0) std::memcpy(destination, file_.data() + position_ + kBlockHeaderSize, size);
  SkipTag();
}

void KrnFileLoader::SkipTag() {
  if (!AtEnd()) position_ += kBlockHeaderSize + TagDataSize();
}
