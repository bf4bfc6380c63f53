// Contract checks: the module's name, descriptor, instances, children, dependency
// and destruction, as the host relies on them.
#include <algorithm>
#include <array>
#include <cstring>

#include "alloc_hooks.h"
#include "checks.h"
#include "vorlix/guid.h"

namespace validate {
namespace {

// Whether `field` holds a NUL and at least one character before it.
template <std::size_t N>
bool TerminatedText(const char (&field)[N]) {
  // For "abc\0" this returns true. A field starting with NUL, or N bytes with no NUL, returns
  // false.
  const char* end = std::find(field, field + N, '\0');
  return end != field + N && end != field;
}

}  // namespace

std::string CheckFileName(Context& context) {
  const Subject& subject = context.subject;
  // Parsing and then formatting must give back exactly the stem, so lower case, braces or a
  // missing hyphen fail even if they parse.
  const auto parsed = vorlix::ParseGuid(subject.FileStem());
  Require(parsed && vorlix::FormatGuid(*parsed) == subject.FileStem(),
          "\"" + subject.FileStem() + "\" is not a GUID in upper case with hyphens and without braces");
  // The descriptor's type GUID is formatted the same way and must equal the file's stem.
  const std::string type = vorlix::FormatGuid(subject.Module().GetType()->type);
  Require(type == subject.FileStem(),
          "the file is named " + subject.FileStem() + " but the descriptor's type is " + type);
  return "named after the descriptor's type " + type;
}

std::string CheckGetType(Context& context) {
  const vorlix::PluginModule& module = context.subject.Module();
  ChannelType* first = module.GetType();
  std::array<unsigned char, sizeof(ChannelType)> bytes;
  // The descriptor's bytes are copied so that later calls can be compared byte for byte.
  std::memcpy(bytes.data(), first, bytes.size());
  // Again after an instance was made and destroyed: the record is the module's, for good.
  context.subject.Create().reset();
  // Three later calls each must return the first address with unchanged bytes.
  for (int call = 0; call < 3; ++call) {
    ChannelType* again = module.GetType();
    Require(again == first, "GetType returned another address at a later call");
    Require(std::memcmp(again, bytes.data(), bytes.size()) == 0, "GetType wrote other bytes at a later call");
  }
  // The channel name may take no more than its field: an empty name or one without NUL fails.
  Require(TerminatedText(first->name), "the descriptor's channel name is empty or has no NUL within its 80 bytes");
  return "the same " + std::to_string(bytes.size()) + " bytes at every call, channel name \"" +
         context.subject.ChannelName() + "\"";
}

std::string CheckInitDll(Context& context) {
  const Subject& subject = context.subject;
  Channel first = subject.Create();
  Channel second = subject.Create();
  // Two live instances at the same time must be distinct objects.
  Require(first.get() != second.get(), "two calls of InitDLL gave the same instance");
  Require(subject.ChannelName() == first->ChannelName(),
          "the instance names itself \"" + std::string(first->ChannelName()) + "\", not its type's channel name \"" +
              subject.ChannelName() + "\"");
  // Out of memory: the module's non-throwing allocation fails, and InitDLL gives null.
  if (alloc_hooks::kReachModules) {
    // Arms a failure for the next non-throwing new. If Create never uses one, the failure stays
    // pending, and that is how the next line detects it.
    alloc_hooks::FailNextNothrowNew();
    Channel starved(subject.Module().Create());
    const bool allocated_without_throwing = !alloc_hooks::NothrowFailurePending();
    // The armed failure is cancelled whether or not it fired, so it cannot strike a later
    // allocation.
    alloc_hooks::CancelNothrowFailure();
    Require(allocated_without_throwing, "InitDLL does not allocate its instance with the non-throwing operator new");
    // When the allocation did fail, InitDLL must give null rather than a half-made instance.
    Require(starved == nullptr, "InitDLL returned an instance although its allocation failed");
  }
  return "instances of \"" + subject.ChannelName() + "\"; null when memory runs out";
}

std::string CheckChildren(Context& context) {
  Channel channel = context.subject.Create();
  // Indices run from 0 to the declared count, and each must have a record, so a gap before a later
  // index fails.
  const int count = channel->DeclaredChildCount();
  for (int i = 0; i < count; ++i) {
    const ChildCreation* record = channel->DeclaredChild(i);
    const std::string which = "child " + std::to_string(i);
    Require(record != nullptr, which + " is not declared, but a later one is");
    Require(record->channel.type == vorlix::kValueChannelType,
            which + " is of type " + vorlix::FormatGuid(record->channel.type) + ", not a value channel");
    // A record's own index must equal its position in the declaration.
    Require(record->index == i,
            which + " is declared with the index " + std::to_string(record->index) + " in its record");
    Require(TerminatedText(record->displayText), which + "'s display text is empty or has no NUL within its 102 bytes");
    Require(TerminatedText(record->channel.name), which + "'s record names no channel, or has no NUL within 80 bytes");
    // Beyond its record, each child must also exist as a created channel.
    Require(channel->GetChild(i) != nullptr, which + " was not created by the host");
  }
  return std::to_string(count) + " value channel(s) with display texts";
}

std::string CheckDependency(Context& context) {
  Channel channel = context.subject.Create();
  Krn_List list;
  channel->DoDependencyInit(&list);
  // The list must hold exactly one name, and that name must be "bass.dll". Zero names or any extra
  // name fail.
  Require(list.Count() == 1 && std::strcmp(list.At(0), "bass.dll") == 0,
          "DoDependencyInit added " + std::to_string(list.Count()) + " name(s)" +
              (list.Count() > 0 ? ", the first \"" + std::string(list.At(0)) + "\"" : std::string()) +
              ": the host needs exactly \"bass.dll\"");
  return "names \"bass.dll\"";
}

std::string CheckDestroy(Context& context) {
  const Subject& subject = context.subject;
  Stream stream;
  Channel channel = subject.Create();
  subject.ChangeAndInstall(*channel, stream.record);
  // The record, the stream's effects and the library's call counts are all captured before
  // destruction, so each can be compared afterwards.
  const BassStream before = stream.record;
  const auto effects = bass_probe::Effects(stream.handle());
  const bass_probe::Calls calls = bass_probe::CallCounts();
  channel.reset();
  // Destroying the instance must leave the stream alone: no library call, the same record bytes,
  // and as many effects.
  Require(bass_probe::CallCounts().total() == calls.total(), "destroying the instance called the audio library");
  Require(std::memcmp(&before, &stream.record, sizeof(before)) == 0,
          "destroying the instance changed the stream's record");
  Require(bass_probe::Effects(stream.handle()).size() == effects.size(), "destroying the instance removed an effect");
  return "the effect stays on the stream, untouched";
}

}  // namespace validate
