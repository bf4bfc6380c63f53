// Debug functors of the engine context and the sinks behind them.
#include <cstdio>
#include <cstring>

#include "vorlix/debug.h"

namespace vorlix {

DebugSink::~DebugSink() = default;

namespace {

class StderrSink final : public DebugSink {
 public:
  // Functors are numbered from 1 in the text, so functor 0 prints "vorlix debug 1: ...". A null
  // text prints as empty.
  void Show(int functor, const char* text) override {
    std::fprintf(stderr, "vorlix debug %d: %s\n", functor + 1, text ? text : "");
  }
};

// The sink is built on first use, so MakeDefault can bind it while DefaultEngine's static is being
// initialised.
StderrSink& Stderr() {
  static StderrSink sink;
  return sink;
}

EngineContext MakeDefault() {
  // Value-initialisation zeroes the reserved bytes as well.
  EngineContext context{};
  context.version = 1;
  context.first.Bind(&Stderr(), 0);
  context.second.Bind(&Stderr(), 1);
  return context;
}

}  // namespace

EngineContext& DefaultEngine() {
  static EngineContext context = MakeDefault();
  return context;
}

void SetDebugSink(DebugSink* sink) {
  // Passing null rebinds to standard error rather than leaving the functors without a sink.
  DebugSink* target = sink ? sink : &Stderr();
  DefaultEngine().first.Bind(target, 0);
  DefaultEngine().second.Bind(target, 1);
}

}  // namespace vorlix

void ShowDebugMessage::operator()(const char* text) const {
  vorlix::DebugSink* sink;
  // The pointer is copied out of bytes because sink_ sits at a 4-byte offset. A zeroed, unbound
  // functor yields null and drops the message.
  std::memcpy(&sink, sink_, sizeof(sink));
  if (sink) sink->Show(functor_, text);
}

void ShowDebugMessage::Bind(vorlix::DebugSink* sink, int functor) {
  std::memcpy(sink_, &sink, sizeof(sink));
  functor_ = functor;
}
