// The host's channel base class, the value channel, and the small types around them.
//
// Threads: every call comes on the host's thread; nothing here locks.
// Ownership: a channel owns its declared children; the host owns the channels it
// creates and releases them only through the virtual destructor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorlix/channel_type.h"
#include "vorlix/export.h"

struct EngineContext;
class KrnFileSaver;
class KrnFileLoader;
class Krn_ChannelGroup;
struct ChildInfo;
class Krn_List;

class VORLIX_API Krn_Channel {
 public:
  Krn_Channel();
  Krn_Channel(const Krn_Channel& other);
  Krn_Channel& operator=(const Krn_Channel& other);

  // The virtual operations, in the order of the virtual table.
  virtual ~Krn_Channel();
  virtual void CallChannel();
  virtual void OneTimeInitialize();
  virtual void DoEvent(int event, unsigned long data);
  virtual ChannelType GetChannelType();
  virtual bool SaveChannel(KrnFileSaver& saver);
  virtual bool LoadChannel(KrnFileLoader& loader, Krn_ChannelGroup* group);
  virtual void SetChannelInterfaceType(int type);
  virtual Krn_Channel* GetChannelFromChannel(Krn_Channel* channel, ChildInfo* info);
  virtual unsigned long GetTimeStamp();
  virtual void SetTimeStamp();
  virtual void DoDependencyInit(Krn_List* list);
  virtual void CheckIndexNrRemoval(int index);
  virtual Krn_Channel* GetInternalChild(int index);
  virtual void CheckPublicChannelInstanceRemoval(Krn_Channel* channel, int index);
  virtual void AddMetaData(const char* text);
  virtual void SetChannelGroup(Krn_ChannelGroup* group);

  // For the channel itself, while it is constructed.
  void SetChannelName(const char* name);
  void SetChildCreationCount(int count);
  // Declares child `index` (0 or more) from a copy of `record`.
  void SetChildCreateType(ChildCreation record, int index);
  // The child at `index`, or null when there is none. Allocates nothing.
  Krn_Channel* GetChild(int index);
  void AddDLLDepend(const char* library, Krn_List* list);

  // Host side.
  const char* ChannelName() const;
  int ChildCreationCount() const;
  int DeclaredChildCount() const;
  // The record declared for `index`, or null.
  const ChildCreation* DeclaredChild(int index) const;
  // Creates a value channel for every declared child of the value-channel type
  // that has none yet, starting at 0.
  void CreateChildren();
  // Sets the value of child `index`; false when there is no such value child.
  bool SetChildValue(int index, float value);
  void RemoveChild(int index);
  void SetType(const ChannelType& type);
  EngineContext* Engine() const { return engine_; }
  void SetEngine(EngineContext* engine) { engine_ = engine; }

 private:
  friend struct KrnChannelLayout;
  struct Impl;
  // The host keeps the engine context in the channel's third 32-bit word (byte 8).
  // After an 8-byte table pointer that is the first member; after a 4-byte one a
  // word comes before it.
#if UINTPTR_MAX > 0xFFFFFFFFu
  EngineContext* engine_;
  Impl* impl_;
#else
  Impl* impl_;
  EngineContext* engine_;
#endif
};

// The offset is taken on a class with a virtual table, which compilers allow as an
// extension; the layout is the contract, so it is checked on every target.
struct KrnChannelLayout {
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
  static constexpr std::size_t kEngineOffset = offsetof(Krn_Channel, engine_);
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic pop
#endif
};
static_assert(KrnChannelLayout::kEngineOffset == 8, "the engine context must be the third 32-bit word");
static_assert(sizeof(void*) == 8 || sizeof(Krn_Channel) == 12, "a 32-bit channel is three words");

// A channel holding one float; GetValue is the first virtual operation after the base's.
class VORLIX_API Krn_ValueChannel : public Krn_Channel {
 public:
  Krn_ValueChannel();
  virtual float GetValue();
  virtual void SetValue(float value);

 private:
  float value_;
};

// The list that DoDependencyInit fills with the libraries a channel needs.
class VORLIX_API Krn_List {
 public:
  Krn_List();
  Krn_List(const Krn_List&) = delete;
  Krn_List& operator=(const Krn_List&) = delete;
  ~Krn_List();

  int Count() const;
  const char* At(int index) const;

 private:
  friend class Krn_Channel;
  struct Impl;
  Impl* impl_;
};

// A group of channels; the plug-ins only pass it on to the base.
class VORLIX_API Krn_ChannelGroup {
 public:
  const char* name = "";
};

struct ChildInfo {
  int index;
};
