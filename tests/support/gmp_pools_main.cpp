// The main function of the test executables that run GMP: its memory comes
// from the pools of engine/bignum/memory.h, installed before anything
// allocates, as the programs install them. A failed allocation ends the test
// with the size that was asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/bignum/memory.h"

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
