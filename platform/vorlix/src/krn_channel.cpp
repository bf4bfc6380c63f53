// The channel base class: name, declared children, base save and load.
#include "vorlix/krn_channel.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vorlix/debug.h"
#include "vorlix/file.h"

namespace {

// The base part of a saved channel: its type GUID, then its name in 80 bytes.
constexpr char kChannelTag[] = "KCHN";
// The channel block is the 16-byte type GUID followed by an 80-byte name. LoadChannel rejects any
// channel block of a different size.
constexpr unsigned long kChannelBlockSize = 16 + 80;
// One block per child value: index, then the value.
constexpr char kValueTag[] = "KVAL";
// The value block is a 4-byte index followed by a 4-byte float, both copied in host byte order.
constexpr unsigned long kValueBlockSize = 8;

// Shared by every channel. Because SetTimeStamp increments it before use, the first stamp is 1,
// and the initial 0 marks a channel never stamped.
unsigned long g_clock = 0;

}  // namespace

struct Krn_Channel::Impl {
  std::string name;
  ChannelType type;
  int creation_count = 0;
  std::vector<ChildCreation> declared;
  std::vector<bool> is_declared;
  std::vector<std::unique_ptr<Krn_ValueChannel>> children;
  std::vector<std::string> metadata;
  Krn_ChannelGroup* group = nullptr;
  int interface_type = 0;
  unsigned long time_stamp = 0;

  Impl() = default;
  // A unique_ptr cannot be copied, so each child is rebuilt as a new Krn_ValueChannel from the
  // original. Empty slots stay null.
  Impl(const Impl& o)
      : name(o.name), type(o.type), creation_count(o.creation_count), declared(o.declared),
        is_declared(o.is_declared), metadata(o.metadata), group(o.group),
        interface_type(o.interface_type), time_stamp(o.time_stamp) {
    children.resize(o.children.size());
    for (std::size_t i = 0; i < o.children.size(); ++i)
      if (o.children[i]) children[i] = std::make_unique<Krn_ValueChannel>(*o.children[i]);
  }
};

// The members' order differs between 32- and 64-bit targets, so they are set in the body.
Krn_Channel::Krn_Channel() {
  impl_ = new Impl;
  engine_ = &vorlix::DefaultEngine();
}

Krn_Channel::Krn_Channel(const Krn_Channel& other) {
  impl_ = new Impl(*other.impl_);
  engine_ = other.engine_;
}

// The copy is made before the old Impl is deleted, so a throwing copy leaves this object
// unchanged.
Krn_Channel& Krn_Channel::operator=(const Krn_Channel& other) {
  if (this != &other) {
    Impl* copy = new Impl(*other.impl_);
    delete impl_;
    impl_ = copy;
    engine_ = other.engine_;
  }
  return *this;
}

Krn_Channel::~Krn_Channel() { delete impl_; }

void Krn_Channel::CallChannel() {}
void Krn_Channel::OneTimeInitialize() {}
void Krn_Channel::DoEvent(int, unsigned long) {}
ChannelType Krn_Channel::GetChannelType() { return impl_->type; }

// The return values of the saver calls are ignored because a failure inside the saver is sticky;
// the single Failed check at the end catches any step that went wrong.
bool Krn_Channel::SaveChannel(KrnFileSaver& saver) {
  unsigned char block[kChannelBlockSize] = {};
  std::memcpy(block, &impl_->type.type, 16);
  // At most 79 characters are copied, so byte 95 stays zero and longer names are cut short.
  std::strncpy(reinterpret_cast<char*>(block + 16), impl_->name.c_str(), 79);
  saver.SaveTag(kChannelTag);
  saver.SaveBlockSize(kChannelBlockSize);
  saver.SaveDataToFile(block, kChannelBlockSize);
  for (std::size_t i = 0; i < impl_->children.size(); ++i) {
    if (!impl_->children[i]) continue;
    const std::int32_t index = static_cast<std::int32_t>(i);
    const float value = impl_->children[i]->GetValue();
    unsigned char entry[kValueBlockSize];
    std::memcpy(entry, &index, 4);
    std::memcpy(entry + 4, &value, 4);
    saver.SaveTag(kValueTag);
    saver.SaveBlockSize(kValueBlockSize);
    saver.SaveDataToFile(entry, kValueBlockSize);
  }
  return !saver.Failed();
}

// If the tag or size does not match, this returns false before reading anything, so the loader
// does not move.
bool Krn_Channel::LoadChannel(KrnFileLoader& loader, Krn_ChannelGroup* group) {
  char tag[] = "KCHN";
  if (!loader.GetInfoIfTag(tag) || loader.TagDataSize() != kChannelBlockSize) return false;
  unsigned char block[kChannelBlockSize];
  // The block is consumed before the GUID check, so on a type mismatch the loader has already
  // moved past it.
  loader.CopyTagDataToPointer(block);
  GUID saved;
  std::memcpy(&saved, block, 16);
  // A block saved by a channel of another type is not ours to read.
  if (saved != impl_->type.type) return false;
  // The extra zeroed byte terminates the name even when all 80 saved bytes are non-zero.
  char name[81] = {};
  std::memcpy(name, block + 16, 80);
  impl_->name = name;
  char value_tag[] = "KVAL";
  // Reads the run of value blocks that follows and stops at the first other tag or the end.
  // Wrongly sized value blocks are skipped, and indices with no child are ignored by
  // SetChildValue.
  while (loader.GetInfoIfTag(value_tag)) {
    if (loader.TagDataSize() != kValueBlockSize) {
      loader.SkipTag();
      continue;
    }
    unsigned char entry[kValueBlockSize];
    loader.CopyTagDataToPointer(entry);
    std::int32_t index;
    float value;
    std::memcpy(&index, entry, 4);
    std::memcpy(&value, entry + 4, 4);
    SetChildValue(index, value);
  }
  // The group is set only after a successful load.
  impl_->group = group;
  return true;
}

void Krn_Channel::SetChannelInterfaceType(int type) { impl_->interface_type = type; }
Krn_Channel* Krn_Channel::GetChannelFromChannel(Krn_Channel* channel, ChildInfo*) { return channel; }
unsigned long Krn_Channel::GetTimeStamp() { return impl_->time_stamp; }
void Krn_Channel::SetTimeStamp() { impl_->time_stamp = ++g_clock; }
void Krn_Channel::DoDependencyInit(Krn_List*) {}
void Krn_Channel::CheckIndexNrRemoval(int index) { RemoveChild(index); }
Krn_Channel* Krn_Channel::GetInternalChild(int index) { return GetChild(index); }
// The child is removed only if the slot still holds that very channel.
void Krn_Channel::CheckPublicChannelInstanceRemoval(Krn_Channel* channel, int index) {
  if (GetChild(index) == channel) RemoveChild(index);
}
void Krn_Channel::AddMetaData(const char* text) { impl_->metadata.emplace_back(text ? text : ""); }
void Krn_Channel::SetChannelGroup(Krn_ChannelGroup* group) { impl_->group = group; }

void Krn_Channel::SetChannelName(const char* name) { impl_->name = name ? name : ""; }
void Krn_Channel::SetChildCreationCount(int count) { impl_->creation_count = count; }

// A negative index is ignored. Growing the vectors leaves gaps undeclared: declaring index 3 on
// empty vectors gives size 4, with slots 0 to 2 still unset.
void Krn_Channel::SetChildCreateType(ChildCreation record, int index) {
  if (index < 0) return;
  const auto slot = static_cast<std::size_t>(index);
  if (impl_->declared.size() <= slot) {
    impl_->declared.resize(slot + 1);
    impl_->is_declared.resize(slot + 1, false);
  }
  impl_->declared[slot] = record;
  impl_->is_declared[slot] = true;
}

Krn_Channel* Krn_Channel::GetChild(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->children.size()) return nullptr;
  return impl_->children[static_cast<std::size_t>(index)].get();
}


const char* Krn_Channel::ChannelName() const { return impl_->name.c_str(); }
int Krn_Channel::ChildCreationCount() const { return impl_->creation_count; }
int Krn_Channel::DeclaredChildCount() const { return static_cast<int>(impl_->declared.size()); }

// Returns null both for an out-of-range index and for a gap that was never declared.
const ChildCreation* Krn_Channel::DeclaredChild(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->declared.size()) return nullptr;
  const auto slot = static_cast<std::size_t>(index);
  return impl_->is_declared[slot] ? &impl_->declared[slot] : nullptr;
}

// Only declared slots of the value channel type get a child. Other slots stay null, and existing
// children are kept, so calling this again keeps their values.
void Krn_Channel::CreateChildren() {
  impl_->children.resize(impl_->declared.size());
  for (std::size_t i = 0; i < impl_->declared.size(); ++i) {
    if (!impl_->is_declared[i] || impl_->children[i]) continue;
    if (impl_->declared[i].channel.type != vorlix::kValueChannelType) continue;
    impl_->children[i] = std::make_unique<Krn_ValueChannel>();
  }
}

// The cast matches what the slots hold, since CreateChildren and the copy constructor only ever
// put Krn_ValueChannel objects there.
bool Krn_Channel::SetChildValue(int index, float value) {
  Krn_Channel* child = GetChild(index);
  if (!child) return false;
  static_cast<Krn_ValueChannel*>(child)->SetValue(value);
  return true;
}

// Only the slot is emptied, so the indices of the other children do not change.
void Krn_Channel::RemoveChild(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < impl_->children.size())
    impl_->children[static_cast<std::size_t>(index)].reset();
}

void Krn_Channel::SetType(const ChannelType& type) { impl_->type = type; }

// Sets the type to the value channel type, which CreateChildren checks for.
Krn_ValueChannel::Krn_ValueChannel() : value_(0.0f) {
  SetChannelName("Value");
  ChannelType type;
  std::strcpy(type.name, "Value");
  type.type = vorlix::kValueChannelType;
  type.secondType = vorlix::kValueChannelType;
  SetType(type);
}

float Krn_ValueChannel::GetValue() { return value_; }
void Krn_ValueChannel::SetValue(float value) { value_ = value; }

struct Krn_List::Impl {
  std::vector<std::string> items;
};

Krn_List::Krn_List() : impl_(new Impl) {}
Krn_List::~Krn_List() { delete impl_; }
int Krn_List::Count() const { return static_cast<int>(impl_->items.size()); }
const char* Krn_List::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return impl_->items[static_cast<std::size_t>(index)].c_str();
}

// A null list or a null library name is ignored.
void Krn_Channel::AddDLLDepend(const char* library, Krn_List* list) {
  if (list && library) list->impl_->items.emplace_back(library);
}
