// Counts heap allocations made through operator new, to prove a code path allocates nothing.
#pragma once

namespace dsptest {

long AllocationCount();

}  // namespace dsptest
