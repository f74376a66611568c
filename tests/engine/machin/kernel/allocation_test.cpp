// A pass allocates nothing: the kernels work in fixed buffers on the stack.
// This executable counts every operator new while a pass runs
// (tests/support/allocation_watch.h).
#include <gtest/gtest.h>

#include <string>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"
#include "tests/support/allocation_watch.h"

namespace dorvane {
namespace {

TEST(FastPass, AllocatesNothingOnAnyKernel) {
  for (const std::string_view name : SupportedKernels()) {
    SCOPED_TRACE(std::string(name));
    SeriesArrays a = AllocateSeriesArrays(8000);
    testing::WatchAllocations();
    ArctanPassWithKernel(name, a, kFirstPass);
    ArctanPassWithKernel(name, a, kSecondPass);
    ArctanPass(a, kFirstPass);
    EXPECT_EQ(testing::UnwatchAllocations(), 0);
  }
}

}  // namespace
}  // namespace dorvane
