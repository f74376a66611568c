// Which kernel runs: the list of kernels, the choice for a value of
// DORVANE_KERNEL, and (run by CTest with DORVANE_KERNEL set, unset or
// unknown) the kernel this process really chose.
//
// Usage: dorvane_kernel_choice_test [--expect-active=<kernel>|best]
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"

namespace dorvane {
namespace {

std::string expectedActive;  // from the command line; empty: not checked

TEST(SupportedKernels, ListTheBestFirstAndScalarLast) {
  const auto kernels = SupportedKernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(kernels.back(), "scalar");
  EXPECT_EQ(std::count(kernels.begin(), kernels.end(), "scalar"), 1);
}

TEST(ChooseKernel, HonoursEverySupportedNameAndIgnoresOthers) {
  const auto kernels = SupportedKernels();
  for (const std::string_view name : kernels) {
    EXPECT_EQ(ChooseKernel(std::string(name).c_str()), name);
  }
  struct Row {
    const char* requested;
    std::string_view chosen;
  };
  const Row rows[] = {
      {nullptr, kernels.front()},  {"", kernels.front()},
      {"SCALAR", kernels.front()}, {"scalar ", kernels.front()},
      {"avx9", kernels.front()},   {"scalar", "scalar"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ChooseKernel(row.requested), row.chosen)
        << (row.requested != nullptr ? row.requested : "(unset)");
  }
}

// The process's own choice, made from its environment.
TEST(ActiveKernel, IsTheOneTheEnvironmentAsksFor) {
  if (expectedActive.empty()) GTEST_SKIP() << "no --expect-active given";
  const std::string_view expected = expectedActive == "best"
                                        ? SupportedKernels().front()
                                        : std::string_view(expectedActive);
  EXPECT_EQ(ActiveKernelName(), expected);
  // The kernel that ArctanPass really ran, as the pass reports it, for both
  // passes.
  SeriesArrays arrays = AllocateSeriesArrays(1000);
  for (const PassParameters& pass : {kFirstPass, kSecondPass}) {
    PassTrace trace;
    ArctanPass(arrays, pass, &trace);
    EXPECT_EQ(trace.kernel, expected);
  }
}

}  // namespace
}  // namespace dorvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string_view prefix = "--expect-active=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, prefix.size()) == prefix) {
      dorvane::expectedActive = std::string(arg.substr(prefix.size()));
    }
  }
  return RUN_ALL_TESTS();
}
