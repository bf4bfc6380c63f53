// Calling the operations that effect channels add after the base's, by their
// position in the virtual table, in the C++ ABI this library is built for.
#include <cstring>

#include "vorlix/module.h"

namespace vorlix {
namespace {

// Krn_Channel's seventeen operations take seventeen slots in the Microsoft ABI, whose
// virtual destructor has one (deleting) entry, and eighteen in the Itanium ABI, which
// gives it two (complete and deleting).
#if defined(_MSC_VER)
constexpr std::size_t kBaseSlots = 17;
#else
constexpr std::size_t kBaseSlots = 18;
#endif

// Member functions take `this` in ECX on 32-bit Windows, in both ABIs; elsewhere it
// is the first ordinary argument.
#if defined(_WIN32) && defined(__i386__)
#define VORLIX_MEMBER_CALL __attribute__((thiscall))
#else
#define VORLIX_MEMBER_CALL
#endif

using HasChangedFn = bool(VORLIX_MEMBER_CALL*)(Krn_Channel*);
using StreamOperationFn = void(VORLIX_MEMBER_CALL*)(Krn_Channel*, BassStream*);

void* Slot(Krn_Channel* channel, std::size_t index) {
  void* const* table;
  std::memcpy(&table, static_cast<const void*>(channel), sizeof(table));
  return table[index];
}

}  // namespace

bool CallHasChanged(Krn_Channel* channel) {
  return reinterpret_cast<HasChangedFn>(Slot(channel, kBaseSlots))(channel);
}

void CallStreamOperation(Krn_Channel* channel, BassStream* stream) {
  reinterpret_cast<StreamOperationFn>(Slot(channel, kBaseSlots + 1))(channel, stream);
}

}  // namespace vorlix
