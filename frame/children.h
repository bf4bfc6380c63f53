// Declaring the parameter children and reading them back at every refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "convert.h"
#include "vorlix/krn_channel.h"

namespace frame {

// What a channel declares: its name (given to SetChannelName), the name written at
// the start of each child record, the count given to SetChildCreationCount, and one
// display text per child, in index order.
struct ChildDeclaration {
  const char* channel_name;
  const char* record_name;
  int creation_count;
  std::span<const char* const> texts;
};

// Names the channel and declares its children. One record is prepared and reused
// from child to child, as the host expects: a field not written again keeps its
// value, and bytes behind a shorter display text keep the end of a longer one.
void DeclareChildren(Krn_Channel& channel, const ChildDeclaration& declaration);

// The child's current value, or false when the host has no child at `index`.
inline bool ChildValue(Krn_Channel& channel, int index, float* value) {
  Krn_Channel* child = channel.GetChild(index);
  if (!child) return false;
  // Every parameter child is declared with the value-channel type.
  *value = static_cast<Krn_ValueChannel*>(child)->GetValue();
  return true;
}

// How one child feeds its field: a setter taking the float as it is, or a setter
// taking it converted to an integer (TruncateLow32).
template <class Plugin>
struct Feed {
  void (Plugin::*as_float)(float) = nullptr;
  void (Plugin::*as_integer)(unsigned long) = nullptr;
};

template <class Plugin>
constexpr Feed<Plugin> Float(void (Plugin::*setter)(float)) {
  return {setter, nullptr};
}

template <class Plugin>
constexpr Feed<Plugin> Integer(void (Plugin::*setter)(unsigned long)) {
  return {nullptr, setter};
}

// Hands the child at `index`, if it exists, to its setter.
template <class Plugin>
[[gnu::always_inline]] inline void RefreshChild(Plugin& plugin, int index, const Feed<Plugin>& feed) {
  float v;
  if (!ChildValue(plugin, index, &v)) return;
  if (feed.as_float)
    (plugin.*feed.as_float)(v);
  else
    (plugin.*feed.as_integer)(TruncateLow32(v));
}

template <class Plugin, std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline void RefreshEach(Plugin& plugin, const Feed<Plugin> (&feeds)[N], std::index_sequence<I...>) {
  (RefreshChild(plugin, static_cast<int>(I), feeds[I]), ...);
}

// Hands each existing child's value to its setter, in index order; a missing
// child is skipped and its field keeps its value. Allocates nothing. Unrolled and
// inlined into each stream operation, so that the setters are called directly:
// this runs at every call of the host, changed or not.
template <class Plugin, std::size_t N>
[[gnu::always_inline]] inline void RefreshChildren(Plugin& plugin, const Feed<Plugin> (&feeds)[N]) {
  RefreshEach(plugin, feeds, std::make_index_sequence<N>());
}

}  // namespace frame
