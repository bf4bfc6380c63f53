// Replaced global allocation functions for the test process: they count heap
// allocations and can make the next non-throwing allocation fail. Every plug-in
// module loaded into the process allocates through them.
#pragma once

#include <cstddef>

namespace alloc_hooks {

std::size_t Allocations();
// The next `operator new(size, std::nothrow)` returns null.
void FailNextNothrowNew();

}  // namespace alloc_hooks
