// A pass allocates nothing: the kernels work in fixed buffers on the stack.
// This executable counts every operator new while a pass runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Kept out of line: inlined into gtest's own new/delete pairs, GCC would
// mistake the malloc/free pair for a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (counting.load()) allocations.fetch_add(1);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace dorvane {
namespace {

TEST(FastPass, AllocatesNothingOnAnyKernel) {
  for (const std::string_view name : SupportedKernels()) {
    SCOPED_TRACE(std::string(name));
    SeriesArrays a = AllocateSeriesArrays(8000);
    allocations = 0;
    counting = true;
    ArctanPassWithKernel(name, a, kFirstPass);
    ArctanPassWithKernel(name, a, kSecondPass);
    ArctanPass(a, kFirstPass);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
  }
}

}  // namespace
}  // namespace dorvane
