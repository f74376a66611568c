// The main function of the test executables that run GMP: its memory comes
// from the pools of engine/bignum/memory.h, installed before anything
// allocates, as the programs install them. A failed allocation ends the test
// with the size that was asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/bignum/memory.h"

// A request the heap refuses comes back as nullptr, as from the heaps of the
// other builds, instead of ending the test in the sanitizer's report: the
// tests of a refused request (refused_request.h) need it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace {

void TestOutOfMemory(std::size_t bytes) {
  std::fprintf(stderr, "out of memory: %zu bytes could not be allocated\n",
               bytes);
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  dorvane::bignum::UseGmpPools(TestOutOfMemory);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
