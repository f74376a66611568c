#include "tests/support/allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> watching{false};
std::atomic<long> counted{0};
std::atomic<long> failingAt{0};
}  // namespace

// Kept out of line: inlined into gtest's own new/delete pairs, GCC would
// mistake the malloc/free pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (watching.load()) {
    const long number = counted.fetch_add(1) + 1;
    if (number == failingAt.load()) throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace dorvane::testing {

void WatchAllocations(long failing) {
  counted = 0;
  failingAt = failing;
  watching = true;
}

long UnwatchAllocations() {
  watching = false;
  return counted.load();
}

}  // namespace dorvane::testing
