// Calling the operations that effect channels add after the base's, by their
// position in the virtual table, as laid out by the Itanium C++ ABI.
#include <cstring>

#include "vorlix/module.h"

namespace vorlix {
namespace {

// Krn_Channel's seventeen operations take eighteen slots: the ABI gives the virtual
// destructor two entries (complete and deleting).
constexpr std::size_t kBaseSlots = 18;

void* Slot(Krn_Channel* channel, std::size_t index) {
  void* const* table;
  std::memcpy(&table, static_cast<const void*>(channel), sizeof(table));
  return table[index];
}

}  // namespace

// The ABI passes `this` as the first argument of a member function.
bool CallHasChanged(Krn_Channel* channel) {
  auto fn = reinterpret_cast<bool (*)(Krn_Channel*)>(Slot(channel, kBaseSlots));
  return fn(channel);
}

void CallStreamOperation(Krn_Channel* channel, BassStream* stream) {
  auto fn = reinterpret_cast<void (*)(Krn_Channel*, BassStream*)>(Slot(channel, kBaseSlots + 1));
  fn(channel, stream);
}

}  // namespace vorlix
