// Which kernel runs: the list of kernels against the CPU's features (read
// here with CPUID), the choice for a value of DORVANE_KERNEL, and (run by
// CTest with DORVANE_KERNEL set, unset or unknown) the kernel this process
// really chose, or its refusal.
//
// Usage: dorvane_kernel_choice_test [--expect-active=<kernel>|best|refused]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"

namespace dorvane {
namespace {

std::string expectedActive;  // from the command line; empty: not checked

#if defined(__x86_64__) || defined(__i386__)
// One CPUID feature bit.
struct CpuFeature {
  const char* name;
  unsigned leaf;
  int reg;  // 0 eax, 1 ebx, 2 ecx, 3 edx
  int bit;
};

bool Has(const CpuFeature& f) {
  unsigned r[4] = {};
  if (__get_cpuid_count(f.leaf, 0, &r[0], &r[1], &r[2], &r[3]) == 0) {
    return false;
  }
  return (r[f.reg] >> f.bit & 1U) != 0;
}

bool HasAll(std::initializer_list<CpuFeature> features) {
  return std::all_of(features.begin(), features.end(), Has);
}

// The state components the operating system saves on a context switch
// (XCR0); none without OSXSAVE.
std::uint32_t SavedState() {
  if (!Has({"osxsave", 1, 2, 27})) return 0;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

// What Highway requires of each target (hwy/targets.cc): SSE4 is SSSE3 with
// SSE4.1, SSE4.2, CLMUL and AES; AVX2 adds AVX, AVX2, LZCNT, BMI, BMI2, FMA
// and F16C, with the YMM state saved; AVX3 adds AVX-512 F, VL, DQ and BW,
// with the opmask and ZMM state saved.
std::vector<std::string_view> KernelsForThisCpu() {
  const bool sse4 = HasAll({{"sse", 1, 3, 25},
                            {"sse2", 1, 3, 26},
                            {"sse3", 1, 2, 0},
                            {"ssse3", 1, 2, 9},
                            {"sse4.1", 1, 2, 19},
                            {"sse4.2", 1, 2, 20},
                            {"pclmul", 1, 2, 1},
                            {"aes", 1, 2, 25}});
  const std::uint32_t state = SavedState();
  const bool avx2 = sse4 && (state & 0x6) == 0x6 &&
                    HasAll({{"avx", 1, 2, 28},
                            {"avx2", 7, 1, 5},
                            {"lzcnt", 0x80000001, 2, 5},
                            {"bmi", 7, 1, 3},
                            {"bmi2", 7, 1, 8},
                            {"fma", 1, 2, 12},
                            {"f16c", 1, 2, 29}});
  const bool avx3 = avx2 && (state & 0xE0) == 0xE0 &&
                    HasAll({{"avx512f", 7, 1, 16},
                            {"avx512vl", 7, 1, 31},
                            {"avx512dq", 7, 1, 17},
                            {"avx512bw", 7, 1, 30}});
  std::vector<std::string_view> kernels;
  if (avx3) kernels.push_back("avx3");
  if (avx2) kernels.push_back("avx2");
  if (sse4) kernels.push_back("sse4");
  kernels.push_back("scalar");
  return kernels;
}
#define DORVANE_KNOWS_THE_CPU 1
#else
// Elsewhere the test reads no feature bits: the list is Highway's own.
std::vector<std::string_view> KernelsForThisCpu() { return SupportedKernels(); }
#endif

// The best kernel for this CPU, worked out from its features rather than from
// the list ChooseKernel reads.
std::string_view BestForThisCpu() { return KernelsForThisCpu().front(); }

TEST(SupportedKernels, AreWhatTheCpuCanRunBestFirst) {
#ifndef DORVANE_KNOWS_THE_CPU
  GTEST_SKIP() << "no feature bits read on this architecture";
#endif
  EXPECT_EQ(SupportedKernels(), KernelsForThisCpu());
  EXPECT_EQ(SupportedKernels().back(), "scalar");
}

// Highway's dispatch chooses the best kernel; a name is honoured when this
// machine runs it and refused, with a message naming it and the kernels
// there are, when it does not.
TEST(ChooseKernel, HonoursEverySupportedNameAndRefusesOthers) {
  for (const std::string_view name : SupportedKernels()) {
    EXPECT_EQ(ChooseKernel(std::string(name).c_str()), name);
  }
  const std::string_view best = BestForThisCpu();
  EXPECT_EQ(ChooseKernel(nullptr), best);
  EXPECT_EQ(ChooseKernel(""), best);
  EXPECT_EQ(ChooseKernel("scalar"), "scalar");
  for (const char* refused : {"SCALAR", "scalar ", "avx9", "portable"}) {
    SCOPED_TRACE(refused);
    try {
      ChooseKernel(refused);
      ADD_FAILURE() << "chosen";
    } catch (const UnknownKernel& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("DORVANE_KERNEL=" + std::string(refused) + " "),
                std::string::npos)
          << message;
      EXPECT_NE(message.find(std::string(best)), std::string::npos) << message;
    }
  }
}

// The process's own choice, made from its environment.
TEST(ActiveKernel, IsTheOneTheEnvironmentAsksFor) {
  if (expectedActive.empty()) GTEST_SKIP() << "no --expect-active given";
  if (expectedActive == "refused") {
    EXPECT_THROW(ActiveKernelName(), UnknownKernel);
    // And again: a refusal is not forgotten.
    EXPECT_THROW(ActiveKernelName(), UnknownKernel);
    SeriesArrays arrays = AllocateSeriesArrays(1000);
    EXPECT_THROW(ArctanPass(arrays, kFirstPass), UnknownKernel);
    return;
  }
  const std::string_view expected = expectedActive == "best"
                                        ? BestForThisCpu()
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
