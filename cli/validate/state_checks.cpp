// State: what SaveChannel writes reloads byte for byte, and a plug-in's own blocks
// garbled (random bytes up to 1 MiB, cut short, too long, the file cut) are refused or
// skipped without a crash, without an exception, and without reading past the block.
//
// Every file is handed to the loader in a heap buffer of exactly its size, so that a
// sanitizer build sees any read past its end.
#include <algorithm>
#include <cstring>

#include "checks.h"
#include "trial.h"
#include "vorlix/file.h"
#include "vorlix/little_endian.h"

namespace validate {
namespace {

// Closes every file the state checks build: a block that belongs to no channel, which
// a plug-in's load must leave where it is.
constexpr char kGuardTag[] = "GARD";

struct Block {
  std::string tag;
  std::vector<unsigned char> data;
};

void Append(KrnFileSaver& saver, const Block& block) {
  saver.SaveTag(block.tag.c_str());
  saver.SaveBlockSize(block.data.size());
  if (!block.data.empty()) saver.SaveDataToFile(block.data.data(), block.data.size());
}

// The channel's save: the whole of it, or only the base class's part.
std::vector<unsigned char> Save(Krn_Channel& channel, bool base_only, std::vector<Block> after = {}) {
  KrnFileSaver saver;
  bool saved;
  try {
    saved = base_only ? channel.Krn_Channel::SaveChannel(saver) : channel.SaveChannel(saver);
  } catch (...) {
    throw Failure("SaveChannel let an exception escape");
  }
  Require(saved, "SaveChannel returned false");
  for (const Block& block : after) Append(saver, block);
  std::vector<unsigned char> bytes = saver.FileBytes();
  Require(!bytes.empty(), "SaveChannel left a block unfinished, or wrote a block wrongly");
  return bytes;
}

// The blocks of `file` from byte `from` on (a file the saver wrote, so well formed).
std::vector<Block> Blocks(const std::vector<unsigned char>& file, std::size_t from) {
  std::vector<Block> blocks;
  while (from + 8 <= file.size()) {
    const std::uint32_t size = vorlix::LoadLe32(file.data() + from + 4);
    const auto tag = file.begin() + static_cast<std::ptrdiff_t>(from);
    const auto data = tag + 8;
    blocks.push_back({std::string(tag, tag + 4), std::vector<unsigned char>(data, data + size)});
    from += 8 + size;
  }
  return blocks;
}

struct Loaded {
  bool opened = false;
  bool loaded = false;
  std::string at_hand;  // the tag the loader stands at afterwards
  std::size_t blocks_left = 0;
};

Loaded Load(Krn_Channel& channel, const std::vector<unsigned char>& file) {
  Loaded result;
  KrnFileLoader loader;
  result.opened = loader.Open(std::vector<unsigned char>(file.begin(), file.end()), nullptr);  // exactly its size
  Krn_ChannelGroup group;
  try {
    result.loaded = channel.LoadChannel(loader, &group);
  } catch (...) {
    throw Failure("LoadChannel let an exception escape");
  }
  result.at_hand = loader.TagAtHand();
  result.blocks_left = loader.BlocksLeft();
  return result;
}

std::size_t FirstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::vector<unsigned char> RandomBytes(std::size_t size, std::mt19937_64& random) {
  std::vector<unsigned char> bytes(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(random));
  return bytes;
}

// The variants of one of the plug-in's blocks, described.
std::vector<std::pair<std::string, Block>> Garbled(const Block& block, std::mt19937_64& random) {
  std::vector<std::pair<std::string, Block>> variants;
  for (const std::size_t size : {0u, 1u, 3u, 5u, 8u, 64u, 4096u, 65536u, 1u << 20})
    variants.push_back({std::to_string(size) + " random bytes", {block.tag, RandomBytes(size, random)}});
  const auto& data = block.data;
  for (const std::size_t cut : {data.size() / 2, data.size() - 1})
    if (cut < data.size())
      variants.push_back({"cut to " + std::to_string(cut) + " bytes",
                          {block.tag, {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut)}}});
  Block longer = block;
  longer.data.push_back(0x5A);
  variants.push_back({"one byte too long", longer});
  longer.data.insert(longer.data.end(), data.begin(), data.end());
  variants.push_back({"twice as long", longer});
  return variants;
}

}  // namespace

std::string CheckStateRoundTrip(Context& context) {
  const Subject& subject = context.subject;
  Stream stream;
  Channel first = subject.Create();
  for (int child = 0; child < subject.ChildCount(); ++child)
    first->SetChildValue(child, RandomAround(subject.Range(child), context.random));
  subject.StreamOperation(*first, stream.record);
  const std::vector<unsigned char> saved = Save(*first, false);

  Channel second = subject.Create();
  const Loaded loaded = Load(*second, saved);
  Require(loaded.opened && loaded.loaded, "LoadChannel refused what SaveChannel had written");
  Require(loaded.blocks_left == 0,
          "LoadChannel left " + std::to_string(loaded.blocks_left) + " block(s) of the channel's own save unread");
  const std::vector<unsigned char> again = Save(*second, false);
  Require(again == saved, "save, load into a new instance and save again gave other bytes (from byte " +
                              std::to_string(FirstDifference(saved, again)) + " of " + std::to_string(saved.size()) +
                              ")");
  return std::to_string(saved.size()) + " bytes, the same after a load into a new instance";
}

std::string CheckStateGarbage(Context& context) {
  const Subject& subject = context.subject;
  Channel model = subject.Create();
  const std::vector<unsigned char> whole = Save(*model, false);
  const std::vector<unsigned char> base = Save(*model, true);
  Require(whole.size() >= base.size() && std::equal(base.begin(), base.end(), whole.begin()),
          "SaveChannel does not begin with the base class's save");
  const std::vector<Block> own = Blocks(whole, base.size());
  Stream stream;
  std::size_t tried = 0;
  for (const Block& block : own) {
    for (const auto& [what, variant] : Garbled(block, context.random)) {
      const std::string trial = "block \"" + block.tag + "\" " + what;
      Channel channel = subject.Create();
      const Loaded loaded = Load(*channel, Save(*model, true, {variant, {kGuardTag, {}}}));
      Require(!loaded.loaded || loaded.at_hand == kGuardTag,
              trial + ": LoadChannel returned true but left the loader at " +
                  (loaded.at_hand.empty() ? std::string("the end of the file") : "block \"" + loaded.at_hand + "\"") +
                  ", not at the block after its own: it neither read nor skipped it");
      const Observed observed = subject.StreamOperation(*channel, stream.record);
      Require(observed.exception.empty(),
              trial + ": the stream operation afterwards let " + observed.exception + " escape");
      Save(*channel, false);
      ++tried;
    }
  }
  // The file cut inside the plug-in's block: the host's loader refuses it whole, and
  // the plug-in's load must pass the base's refusal on.
  for (const std::size_t cut : {whole.size() - 1, base.size() + 6}) {
    if (cut <= base.size() || cut >= whole.size()) continue;
    Channel channel = subject.Create();
    const Loaded loaded =
        Load(*channel, std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    Require(!loaded.loaded, "the file cut at byte " + std::to_string(cut) +
                                " holds no block for the loader, but LoadChannel returned true");
    ++tried;
  }
  if (own.empty()) return "writes no block of its own; " + std::to_string(tried) + " cut file(s) refused";
  return std::to_string(tried) + " garbled blocks and cut files refused or skipped";
}

}  // namespace validate
