// Change discipline: the flag, and a stream operation that touches the audio library
// only for a change, once, in the slot of its kind.
#include "checks.h"

namespace validate {
namespace {

// Removes every declared index, including indices whose child may already be absent. The count is
// read again at each pass.
void RemoveChildren(Krn_Channel& channel) {
  for (int i = 0; i < channel.DeclaredChildCount(); ++i) channel.RemoveChild(i);
}

// Adds an "s" unless n is 1: Count(1, "time") gives "1 time", and Count(0, "time") gives "0
// times".
std::string Count(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Whether a settled instance still makes audio calls at every stream operation while
// its children exist: so do the plug-ins whose setters store and raise the flag at
// every call, by design.
bool ReinstallsWhileChildrenExist(const Subject& subject, Krn_Channel& channel, BassStream& stream, Observed* settled) {
  // Settling first consumes any pending change, so the observed operation sees an instance with
  // nothing new to install.
  subject.Settle(channel, stream);
  *settled = subject.StreamOperation(channel, stream);
  Require(settled->exception.empty(), "the stream operation let " + settled->exception + " escape");
  // Any audio call on a settled instance counts as reinstalling.
  return settled->calls.total() > 0;
}

}  // namespace

// The first call's result is discarded; it only clears whatever flag creation left. The second
// call must then return false.
std::string CheckHasChanged(Context& context) {
  const Subject& subject = context.subject;
  Channel channel = subject.Create();
  subject.HasChanged(*channel);
  Require(!subject.HasChanged(*channel), "hasChanged returned true at two calls in a row: it does not clear the flag");
  Stream stream;
  // Installing a change through a stream operation must also clear the flag, not only hasChanged
  // itself.
  subject.ChangeAndInstall(*channel, stream.record);
  Require(!subject.HasChanged(*channel),
          "hasChanged returned true right after a stream operation had installed the change: the flag was not cleared");
  return "returns the flag and clears it";
}

std::string CheckNothingChanged(Context& context) {
  const Subject& subject = context.subject;
  Stream stream;
  Channel channel = subject.Create();
  Observed settled;
  const bool reinstalls = ReinstallsWhileChildrenExist(subject, *channel, stream.record, &settled);
  // The allocation bound applies only to plug-ins that do not reinstall, since a reinstallation is
  // allowed to allocate.
  if (!reinstalls)
    Require(settled.allocations == 0, "with every child unchanged the stream operation allocated " +
                                          Count(settled.allocations, "time") + " and made no audio call");
  RemoveChildren(*channel);
  // Removing children may raise the flag, so it is cleared before the bare operation. That
  // operation must then do nothing at all.
  subject.HasChanged(*channel);
  const Observed bare = subject.StreamOperation(*channel, stream.record);
  Require(bare.exception.empty(), "the stream operation let " + bare.exception + " escape");
  // Both the total calls and the installations are reported, so a message shows whether the calls
  // were installations.
  Require(bare.calls.total() == 0, "with the flag clear and no child to read, the stream operation made " +
                                       Count(bare.calls.total(), "audio call") + " (" +
                                       Count(bare.calls.set_fx, "installation") + ")");
  Require(bare.allocations == 0, "with the flag clear and no child to read, the stream operation allocated " +
                                     Count(bare.allocations, "time"));
  if (reinstalls)
    return "no audio call and no allocation with the flag clear and no child to read; while children exist it "
           "reinstalls at every call (its setters raise the flag at every refresh)";
  return "no audio call and no allocation, with its children unchanged and with none to read";
}

std::string CheckChangeConsumed(Context& context) {
  const Subject& subject = context.subject;
  Stream first, second;
  Channel channel = subject.Create();
  Observed settled;
  const bool reinstalls = ReinstallsWhileChildrenExist(subject, *channel, first.record, &settled);
  // The change is installed on the first stream only. The second stream's record has never seen
  // this instance.
  subject.ChangeAndInstall(*channel, first.record);
  // Where every refresh is a change, the second stream may see no child at all.
  if (reinstalls) RemoveChildren(*channel);
  const Observed again = subject.StreamOperation(*channel, second.record);
  Require(again.exception.empty(), "the stream operation let " + again.exception + " escape");
  Require(again.calls.total() == 0, "a change installed on one stream was installed again on a second stream (" +
                                        Count(again.calls.total(), "audio call") +
                                        "): the first stream operation did not consume it");
  return "installed on the first stream only";
}

std::string CheckSharedSlot(Context& context) {
  const Subject& subject = context.subject;
  // A subject without an EffectKind passes, with a message instead of a failure.
  if (!subject.Kind()) return "installs no DirectX 8 effect: no slot to share";
  const EffectKind& kind = *subject.Kind();
  Stream stream;
  Channel one = subject.Create(), two = subject.Create();
  subject.ChangeAndInstall(*one, stream.record);
  // The first installation must leave a non-zero handle in the kind's slot, and the stream must
  // really hold that effect.
  const HFX first = stream.record.fx[kind.slot];
  Require(first != 0 && stream.Holds(first), "the first instance's installation left no effect in slot " +
                                                 std::to_string(kind.slot) + " of the stream's record");
  subject.ChangeAndInstall(*two, stream.record);
  const HFX second = stream.record.fx[kind.slot];
  // The second instance shares the kind's slot, so its installation must replace the handle there
  // with a different one.
  Require(second != 0 && second != first,
          "the second instance of the kind did not put its effect into the shared slot");
  // Replacing must also remove the earlier effect from the stream, leaving exactly one effect of
  // the kind.
  Require(!stream.Holds(first), "the first instance's effect stays on the stream after the second replaced it");
  Require(stream.CountOf(kind.type) == 1,
          std::to_string(stream.CountOf(kind.type)) + " effects of the kind on one stream, where the slot holds one");
  // Every slot other than the kind's must still be 0 after both installations.
  for (std::size_t slot = 0; slot < std::size(stream.record.fx); ++slot)
    Require(slot == kind.slot || stream.record.fx[slot] == 0,
            "an installation wrote slot " + std::to_string(slot) + ", which is another kind's");
  return "slot " + std::to_string(kind.slot) + " holds the last installation, the one effect of its kind";
}

}  // namespace validate
