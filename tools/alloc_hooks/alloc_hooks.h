// Replaced global allocation functions for a program that loads modules: they count heap
// allocations and can make the next non-throwing allocation fail. Every plug-in
// module loaded into the process allocates through them.
#pragma once

#include <cstddef>

namespace alloc_hooks {

// Whether the modules the program loads allocate through these functions too: the
// ELF loader binds their operator new to the program's, a PE module keeps its own.
#if defined(_WIN32)
inline constexpr bool kReachModules = false;
#else
inline constexpr bool kReachModules = true;
#endif
inline constexpr const char* kWhyNotReached =
    "a Windows module allocates with its own operator new; the program's replacement cannot reach it";

std::size_t Allocations();
// The next `operator new(size, std::nothrow)` returns null.
void FailNextNothrowNew();
// Whether that failure is still to come (no non-throwing allocation was made since).
bool NothrowFailurePending();
// Takes back a failure still to come.
void CancelNothrowFailure();

}  // namespace alloc_hooks
