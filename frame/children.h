// Declaring the parameter children and reading them back at every refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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
bool ChildValue(Krn_Channel& channel, int index, float* value);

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

// Hands each existing child's value to its setter, in index order; a missing
// child is skipped and its field keeps its value. Allocates nothing.
template <class Plugin, std::size_t N>
void RefreshChildren(Plugin& plugin, const Feed<Plugin> (&feeds)[N]) {
  int index = 0;
  for (const Feed<Plugin>& feed : feeds) {
    float v;
    if (ChildValue(plugin, index++, &v)) {
      if (feed.as_float)
        (plugin.*feed.as_float)(v);
      else
        (plugin.*feed.as_integer)(TruncateLow32(v));
    }
  }
}

}  // namespace frame
