/*
 * Writes and reads project files in the host's tagged-block format. PrepareProject builds all
 * blocks in memory: a header with the counts, then for each effect its GUID block followed by
 * whatever its channel saves, then one block per timed change. WriteProject writes those bytes to
 * a staged file. LoadProject walks the same layout in order, checking every count, GUID, child
 * index, value and time, and skipping plug-in blocks it does not understand between effects.
 */
#include "project.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "error.h"
#include "leftovers.h"
#include "staged_file.h"
#include "text.h"
#include "vorlix/file.h"
#include "vorlix/guid.h"
#include "vorlix/little_endian.h"

namespace cli {
namespace {

constexpr char kHeaderTag[] = "VFXP";
constexpr char kEffectTag[] = "VFXE";
constexpr char kChangeTag[] = "VFXT";
constexpr char kChannelTag[] = "KCHN";  // the host's block that begins every saved channel
constexpr std::uint32_t kLayoutVersion = 1;
// Three 32-bit fields: layout version, effect count and change count.
constexpr unsigned long kHeaderSize = 12;
constexpr unsigned long kGuidTextSize = 36;
// 8 bytes of seconds, then 4 each for the effect position, the child index and the value.
constexpr unsigned long kChangeSize = 20;
// Far beyond any real chain; keeps a corrupt count from driving the loader.
constexpr std::uint32_t kMaxEffects = 64;

void Block(KrnFileSaver& saver, const char* tag, const void* data, unsigned long size) {
  saver.SaveTag(tag);
  saver.SaveBlockSize(size);
  saver.SaveDataToFile(data, size);
}

// Reads the block at hand if it has `tag` and exactly `size` bytes.
bool ReadBlock(KrnFileLoader& loader, const char* tag, unsigned char* data, unsigned long size) {
  // Passes a writable copy of the four tag characters plus a terminator.
  char name[5] = {};
  std::memcpy(name, tag, 4);
  // A block with the right tag but the wrong size is refused rather than partly copied.
  if (!loader.GetInfoIfTag(name) || loader.TagDataSize() != size) return false;
  loader.CopyTagDataToPointer(data);
  return true;
}

bool AtOwnBlock(KrnFileLoader& loader) {
  const std::string tag = loader.TagAtHand();
  // Only the two tags this code writes itself end a skip; every other block is treated as plug-in
  // data.
  return tag == kEffectTag || tag == kChangeTag;
}

}  // namespace

KrnFileSaver PrepareProject(Project& project) {
  KrnFileSaver saver;
  unsigned char header[kHeaderSize];
  vorlix::StoreLe32(header, kLayoutVersion);
  vorlix::StoreLe32(header + 4, static_cast<std::uint32_t>(project.chain.Size()));
  vorlix::StoreLe32(header + 8, static_cast<std::uint32_t>(project.changes.size()));
  Block(saver, kHeaderTag, header, kHeaderSize);
  for (std::size_t i = 0; i < project.chain.Size(); ++i) {
    ChainEffect& effect = project.chain[i];
    Block(saver, kEffectTag, effect.Guid().data(), kGuidTextSize);
    // The channel's own blocks must follow its type block directly; LoadProject reads them back in
    // that position.
    if (!effect.Channel().SaveChannel(saver)) Fail("cannot save " + effect.Name() + " into the project");
  }
  for (const TimedChange& change : project.changes) {
    unsigned char data[kChangeSize];
    // Byte layout: seconds at 0 to 7, effect at 8 to 11, child at 12 to 15, value at 16 to 19.
    std::memcpy(data, &change.seconds, 8);
    vorlix::StoreLe32(data + 8, static_cast<std::uint32_t>(change.effect));
    vorlix::StoreLe32(data + 12, static_cast<std::uint32_t>(change.child));
    std::memcpy(data + 16, &change.value, 4);
    Block(saver, kChangeTag, data, kChangeSize);
  }
  return saver;
}

void WriteProject(StagedFile& file, const KrnFileSaver& saver) {
  const std::vector<unsigned char> bytes = saver.FileBytes();
  // Nothing is written when the saver failed or produced no bytes.
  if (saver.Failed() || bytes.empty()) file.Fail("the project data is incomplete");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(file.Fd(), bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried from the same offset.
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure so the loop cannot spin forever. A partial write
    // only advances `done`.
    if (wrote <= 0) file.Fail(wrote < 0 ? std::strerror(errno) : "nothing could be written");
    done += static_cast<std::size_t>(wrote);
  }
  file.Close();
}

void WriteProject(const std::string& path, const KrnFileSaver& saver) {
  StagedFile file(path, "project " + path);
  WriteProject(file, saver);
  PutInPlace({&file});
}

Project LoadProject(const std::string& path, const PluginFolder& plugins) {
  // Guarantees that the 8-byte and 4-byte copies fill the double and the float exactly.
  static_assert(sizeof(double) == 8 && sizeof(float) == 4);
  // A render killed while it replaced this project and its audio is settled first,
  // so that the project read is the one that goes with the audio beside it.
  ClearLeftovers(FolderOf(path));
  KrnFileLoader loader;
  std::string error;
  if (!loader.OpenFile(path, &error)) Fail("cannot read project: " + error);
  const std::string where = "project " + path + ": ";

  unsigned char header[kHeaderSize];
  if (!ReadBlock(loader, kHeaderTag, header, kHeaderSize)) Fail(where + "not a vorlix-fx project (no chain header)");
  if (vorlix::LoadLe32(header) != kLayoutVersion) Fail(where + "unsupported layout version " + std::to_string(vorlix::LoadLe32(header)));
  const std::uint32_t effect_count = vorlix::LoadLe32(header + 4);
  const std::uint32_t change_count = vorlix::LoadLe32(header + 8);
  // A project must hold at least one effect, and no more than kMaxEffects.
  if (effect_count == 0 || effect_count > kMaxEffects) Fail(where + "corrupt effect count " + std::to_string(effect_count));

  Project project;
  for (std::uint32_t i = 0; i < effect_count; ++i) {
    const std::string which = "effect " + std::to_string(i + 1);
    if (loader.AtEnd()) Fail(where + "truncated: " + std::to_string(effect_count) + " effects announced, " + std::to_string(i) + " found");
    unsigned char text[kGuidTextSize];
    if (!ReadBlock(loader, kEffectTag, text, kGuidTextSize))
      Fail(where + which + ": expected its type, found '" + Printable(loader.TagAtHand()) + "'");
    const std::string guid(reinterpret_cast<const char*>(text), kGuidTextSize);
    // Checked here as well as by the host, so the message can name the project.
    if (!vorlix::ParseGuid(guid)) Fail(where + which + " has a malformed type GUID");
    // Any Error raised while loading, creating or checking the effect is rethrown with the project
    // path and the effect's number in front.
    try {
      LoadedModule module = plugins.Load(guid);
      ChannelPtr channel = CreateChannel(module);
      Krn_ChannelGroup group;
      // LoadChannel consumes the channel's blocks from the loader, leaving it at whatever follows
      // them.
      if (!channel->LoadChannel(loader, &group)) Fail(module.channel_name + " cannot read its saved channel back");
      ChainEffect effect(std::move(module), std::move(channel));
      for (int child = 0; child < effect.ChildCount(); ++child) {
        // Every value child read back must be one the effect accepts, so a corrupt value stops the
        // load here instead of reaching a render.
        if (effect.IsValueChild(child) && !effect.Accepts(child, effect.Get(child)))
          Fail(effect.Name() + " child " + std::to_string(child) + " \"" + effect.ChildText(child) +
               "\" has the corrupt value " + FormatValue(effect.Get(child)));
      }
      project.chain.Add(std::move(effect));
    } catch (const Error& e) {
      Fail(where + which + ": " + e.what());
    }
    // Blocks a plug-in left unread are not this host's to interpret. But a channel's
    // own block only ever follows an effect's type, and after the last effect only the
    // announced changes are left: reaching either means a tag of the host's is damaged.
    const bool last = i + 1 == effect_count;
    std::string skipped;
    // Counted once and then kept by hand: counting at every skip would make a file of
    // many junk blocks take quadratic time.
    std::size_t blocks_left = last ? loader.BlocksLeft() : 0;
    while (!loader.AtEnd() && !AtOwnBlock(loader)) {
      // After the last effect, skipping stops once exactly change_count blocks remain, since those
      // must be the changes. For example, with 5 blocks left and 2 changes, 3 blocks are skipped.
      if (last && blocks_left <= change_count) break;
      if (loader.TagAtHand() == kChannelTag) {
        // The first skipped tag, if any, is named as the damaged one, since it stands where an
        // effect's type or a change was due.
        const std::string damaged = skipped.empty() ? loader.TagAtHand() : skipped;
        Fail(where + (last ? "unexpected block '" + Printable(damaged) + "' after the last effect"
                           : "effect " + std::to_string(i + 2) + ": expected its type, found '" + Printable(damaged) + "'"));
      }
      skipped = loader.TagAtHand();
      loader.SkipTag();
      --blocks_left;
    }
  }
  for (std::uint32_t i = 0; i < change_count; ++i) {
    const std::string which = "change " + std::to_string(i + 1);
    if (loader.AtEnd()) Fail(where + "truncated: " + std::to_string(change_count) + " changes announced, " + std::to_string(i) + " found");
    unsigned char data[kChangeSize];
    if (!ReadBlock(loader, kChangeTag, data, kChangeSize))
      Fail(where + which + ": unexpected block '" + Printable(loader.TagAtHand()) + "'");
    TimedChange change{};
    change.from_project = true;
    std::memcpy(&change.seconds, data, 8);
    const std::uint32_t effect = vorlix::LoadLe32(data + 8);
    const std::uint32_t child = vorlix::LoadLe32(data + 12);
    std::memcpy(&change.value, data + 16, 4);
    // Times that are NaN, infinite or negative are refused.
    if (!std::isfinite(change.seconds) || change.seconds < 0.0) Fail(where + which + " has a corrupt time");
    if (effect >= project.chain.Size()) Fail(where + which + " refers to effect " + std::to_string(effect) + " of " + std::to_string(project.chain.Size()));
    // Checked before the cast, so an index above INT32_MAX cannot turn negative as an int.
    if (child > static_cast<std::uint32_t>(INT32_MAX) || !project.chain[effect].IsValueChild(static_cast<int>(child)))
      Fail(where + which + " refers to a child that " + project.chain[effect].Name() + " does not have");
    if (!project.chain[effect].Accepts(static_cast<int>(child), change.value))
      Fail(where + which + " has the corrupt value " + FormatValue(change.value));
    change.effect = effect;
    change.child = static_cast<int>(child);
    project.changes.push_back(change);
  }
  // Any block after the announced changes makes the whole file invalid.
  if (!loader.AtEnd()) Fail(where + "unexpected block '" + Printable(loader.TagAtHand()) + "' after the last change");
  return project;
}

}  // namespace cli
