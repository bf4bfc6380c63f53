// Fuzz target: the host's project-file loader on any bytes, read from a file as the
// host reads one, then every block walked as a channel's reader walks them.
//
// Besides memory errors it stops on a broken promise of the loader: a refusal that
// gives no reason or keeps a block, a walk that does not end after BlocksLeft()
// blocks, or an opened file that the saver does not write back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "memory_file.h"
#include "vorlix/file.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// A tag the host's calls can name: four characters, none of them NUL.
bool Nameable(const std::string& tag) { return tag.size() == 4 && tag.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  file.Fill(data, size);
  KrnFileLoader loader;
  std::string error;
  if (!loader.OpenFile(file.Path(), &error)) {
    Check(!error.empty() && loader.AtEnd() && loader.BlocksLeft() == 0);
    return 0;
  }

  KrnFileSaver saver;
  bool savable = true;
  const std::size_t blocks = loader.BlocksLeft();
  for (std::size_t walked = 0; walked < blocks; ++walked) {
    Check(!loader.AtEnd() && loader.BlocksLeft() == blocks - walked);
    std::string tag = loader.TagAtHand();
    Check(tag.size() == 4);
    const unsigned long length = loader.TagDataSize();
    if (!Nameable(tag)) {
      savable = false;
      loader.SkipTag();
      continue;
    }
    Check(loader.GetInfoIfTag(tag.data()));
    // A buffer of exactly the block's size: a copy past it is a heap overflow.
    const std::unique_ptr<unsigned char[]> block(new unsigned char[length == 0 ? 1 : length]);
    loader.CopyTagDataToPointer(block.get());
    saver.SaveTag(tag.c_str());
    saver.SaveBlockSize(length);
    if (length > 0) saver.SaveDataToFile(block.get(), length);
  }
  Check(loader.AtEnd() && loader.BlocksLeft() == 0 && loader.TagDataSize() == 0 && loader.TagAtHand().empty());
  if (savable) {
    const std::vector<unsigned char> again = saver.FileBytes();
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
  }
  return 0;
}
