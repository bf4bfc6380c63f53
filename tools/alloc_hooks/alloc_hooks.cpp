// Counting allocation functions, replacing every form of global new and delete so
// that allocation and release always match (also under AddressSanitizer).
#include "alloc_hooks.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Counts every call that reaches Allocate, from all eight forms of operator new. A call whose
// malloc fails still counts. A nothrow call failed by the flag below does not count, because it
// returns before Allocate.
std::atomic<std::size_t> g_allocations{0};
// Set by FailNextNothrowNew; cleared by CancelNothrowFailure or by the first non-throwing
// allocation that sees it.
std::atomic<bool> g_fail_nothrow{false};

// The forms without std::align_val_t pass alignment 0. That value, like any alignment up to that
// of std::max_align_t, takes the malloc branch, since malloc already meets it; only larger
// alignments use the platform's aligned allocator.
void* Allocate(std::size_t size, std::size_t alignment) {
  ++g_allocations;
  // A zero-byte request still asks for one byte, so that operator new gets a distinct non-null
  // block and the throwing forms do not turn a null result of malloc(0) into bad_alloc.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
#if defined(_WIN32)
  return ::_aligned_malloc(size, alignment);
#else
  void* p = nullptr;
  // posix_memalign reports failure only by its return value, so p is not used then and the result
  // is null.
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
#endif
}

// Memory from an over-aligned allocation: Windows releases it with its own function.
void FreeAligned(void* p, std::align_val_t a) noexcept {
#if defined(_WIN32)
  // Only alignments above max_align_t went to _aligned_malloc in Allocate; smaller ones came from
  // malloc and fall through to free.
  if (static_cast<std::size_t>(a) > alignof(std::max_align_t)) return ::_aligned_free(p);
#else
  (void)a;
#endif
  // Memory from posix_memalign is released by free, so on other platforms every alignment ends
  // here.
  std::free(p);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (!p) throw std::bad_alloc();
  return p;
}

void* AllocateNothrow(std::size_t size, std::size_t alignment) noexcept {
  // exchange reads and clears the flag in one step, so at most one non-throwing allocation fails
  // per FailNextNothrowNew, even when threads race for it.
  if (g_fail_nothrow.exchange(false)) return nullptr;
  return Allocate(size, alignment);
}

}  // namespace

namespace alloc_hooks {
std::size_t Allocations() { return g_allocations.load(); }
void FailNextNothrowNew() { g_fail_nothrow = true; }
bool NothrowFailurePending() { return g_fail_nothrow.load(); }
void CancelNothrowFailure() { g_fail_nothrow = false; }
}  // namespace alloc_hooks

// The four throwing forms share AllocateOrThrow and the four nothrow forms share AllocateNothrow,
// so a nothrow call differs only in returning null instead of throwing.
void* operator new(std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return AllocateNothrow(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return AllocateNothrow(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNothrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNothrow(n, static_cast<std::size_t>(a));
}
// These forms pair with the new forms that pass alignment 0, whose memory came from malloc; the
// size argument of the sized forms is not used.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Aligned forms go through FreeAligned, which takes the same branch on the alignment that Allocate
// took for it.
void operator delete(void* p, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { FreeAligned(p, a); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { FreeAligned(p, a); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { FreeAligned(p, a); }
