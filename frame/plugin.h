// The shape that every plug-in class shares, written once: the members each class
// declares, their common definitions, the marker block, and the module's exports.
//
// A plug-in class derives from Krn_Channel alone, declares ORU_PLUGIN_MEMBERS first
// (so hasChanged is the first virtual operation it adds), then its stream operation,
// then its fields in the order of its effect record, and last `bool changed`.
//
// Threads: the host's thread. The host owns the children; the stream channel owns
// the BassStream record and the effect handles in it; the plug-in owns only its fields.
#pragma once

#include <new>

#include "bass_stream.h"
#include "children.h"
#include "convert.h"
#include "export.h"
#include "install.h"
#include "setters.h"
#include "vorlix/channel_type.h"
#include "vorlix/file.h"
#include "vorlix/krn_channel.h"

namespace frame {

// Writes the channel name with its NUL, the type GUID twice and the integers 60, 1
// and 0 at bytes 116, 120 and 128; the rest keeps the constructor's values.
void FillDescriptor(ChannelType& descriptor, const char* channel_name, const GUID& type);

// The marker block: tag "XXXX", size 4, the float 1234.5600586 (EC 51 9A 44).
// The results of the three writes are ignored.
void SaveMarkerBlock(KrnFileSaver& saver);

// When a block with `tag` is at hand: copies it into `destination` if it holds
// exactly `size` bytes, skips it otherwise. True when copied.
bool ReadBlock(KrnFileLoader& loader, const char* tag, void* destination, unsigned long size);

// The one library every plug-in needs besides the host.
void DeclareBassDependency(Krn_Channel& channel, Krn_List* list);

// A new instance from the module's own non-throwing allocator, or null. Where the
// module is built with exceptions, one thrown by the host while the children are
// declared (it ran out of memory) also gives null; a module built without them
// (the host's ABI, which has no C++ runtime of ours) lets it pass to the host.
template <class Plugin>
Krn_Channel* NewInstance() noexcept {
#if defined(__cpp_exceptions)
  try {
    return new (std::nothrow) Plugin();
  } catch (...) {
    return nullptr;
  }
#else
  return new (std::nothrow) Plugin();
#endif
}

}  // namespace frame

#define ORU_PLUGIN_MEMBERS(Class)                                          \
  Class();                                                                 \
  Class(const Class& other);                                               \
  Class& operator=(const Class& other);                                    \
  ~Class() override;                                                       \
  void CallChannel() override;                                             \
  bool SaveChannel(KrnFileSaver& saver) override;                          \
  bool LoadChannel(KrnFileLoader& loader, Krn_ChannelGroup* group) override; \
  void DoDependencyInit(Krn_List* list) override;                          \
  /* Returns the change flag and clears it. */                             \
  virtual bool hasChanged();

// Copying copies the base, then every field and the change flag; destruction
// touches no stream.
#define ORU_PLUGIN_COMMON(Class)                                                      \
  Class::Class(const Class& other) = default;                                         \
  Class& Class::operator=(const Class& other) = default;                              \
  Class::~Class() = default;                                                          \
  void Class::CallChannel() {}                                                        \
  void Class::DoDependencyInit(Krn_List* list) { frame::DeclareBassDependency(*this, list); } \
  bool Class::hasChanged() {                                                          \
    const bool was = changed;                                                         \
    changed = false;                                                                  \
    return was;                                                                       \
  }

// Saving appends the marker block after the base's data; loading skips it again.
#define ORU_MARKER_BLOCK(Class)                                              \
  bool Class::SaveChannel(KrnFileSaver& saver) {                             \
    if (!Krn_Channel::SaveChannel(saver)) return false;                      \
    frame::SaveMarkerBlock(saver);                                           \
    return true;                                                             \
  }                                                                          \
  bool Class::LoadChannel(KrnFileLoader& loader, Krn_ChannelGroup* group) {  \
    if (!Krn_Channel::LoadChannel(loader, group)) return false;              \
    unsigned char marker[4];                                                 \
    frame::ReadBlock(loader, "XXXX", marker, sizeof(marker));                \
    return true;                                                             \
  }

// The module's static descriptor and its two plain exports. InitDLL allocates with
// the module's own non-throwing allocator (NewInstance); the instance is freed
// through its virtual deleting destructor, inside this module.
#define ORU_MODULE(Class, channel_name, type_guid)                                  \
  static_assert(vorlix::ParseGuid(type_guid).has_value(), "malformed type GUID");   \
  namespace {                                                                       \
  ChannelType g_descriptor;                                                         \
  }                                                                                 \
  extern "C" ORU_EXPORT ChannelType* GetType() {                                    \
    frame::FillDescriptor(g_descriptor, channel_name, *vorlix::ParseGuid(type_guid)); \
    return &g_descriptor;                                                           \
  }                                                                                 \
  extern "C" ORU_EXPORT Krn_Channel* InitDLL() { return frame::NewInstance<Class>(); }
