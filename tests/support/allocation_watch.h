// Watching the allocations of a test executable: the executable that
// links tests/support/allocation_watch.cpp has its global operator new
// replaced by one that, while watched, counts every allocation of the
// process and may fail one of them.
#pragma once

namespace dorvane::testing {

// Starts watching: from now on allocations are counted, and the one that
// brings the count to failing (0: none) throws std::bad_alloc.
void WatchAllocations(long failing = 0);

// Stops watching and returns the allocations counted, the failed one too.
long UnwatchAllocations();

}  // namespace dorvane::testing
