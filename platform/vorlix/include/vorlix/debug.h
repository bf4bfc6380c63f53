// The engine context that every channel reaches, and its two debug message functors.
//
// Threads: the host's thread only. The sink is owned by whoever binds it and must
// outlive the binding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorlix/export.h"

namespace vorlix {

// Where debug texts go; the host chooses (standard error by default, a recorder in tests).
class VORLIX_API DebugSink {
 public:
  virtual ~DebugSink();
  // `functor` is 0 for the context's first functor, 1 for its second.
  virtual void Show(int functor, const char* text) = 0;
};

}  // namespace vorlix

class VORLIX_API ShowDebugMessage {
 public:
  void operator()(const char* text) const;

  // Host side.
  void Bind(vorlix::DebugSink* sink, int functor);

 private:
  // The functors sit at 4-byte offsets of the context, so the sink pointer is kept
  // as bytes rather than as an 8-byte-aligned pointer.
  unsigned char sink_[sizeof(void*)];
  std::int32_t functor_;
};
static_assert(alignof(ShowDebugMessage) == 4);

// What Krn_Channel's third word (byte 8) points to.
struct EngineContext {
  std::uint32_t version;
  ShowDebugMessage first;               // byte 4
  unsigned char reserved[28 - 4 - sizeof(ShowDebugMessage)];
  ShowDebugMessage second;              // byte 28
};
static_assert(offsetof(EngineContext, first) == 4);
static_assert(offsetof(EngineContext, second) == 28);

namespace vorlix {

// The context that new channels are given. Its functors start bound to standard error.
VORLIX_API EngineContext& DefaultEngine();
// Binds both functors of the default context to `sink` (null: back to standard error).
VORLIX_API void SetDebugSink(DebugSink* sink);

}  // namespace vorlix
