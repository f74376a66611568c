// dorvane-bench: times both passes of the formula, straight and on the fast
// kernel, at 10000 and 100000 digits, on fresh arrays each time.
//
// Usage: dorvane-bench [repeats]   (default 5 fast runs per digit count; the
// best is kept). DORVANE_KERNEL chooses the kernel as it does for the
// program. The last line of the output is
//   speedup 100000: <straight seconds / fast seconds>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/kernel.h"
#include "engine/series.h"

namespace {

using dorvane::SeriesArrays;

// Seconds for pass 1 and pass 2 on fresh arrays. The sum is compared with
// the straight result by the caller, so that no run can silently differ.
template <typename Pass>
double TimeBothPasses(std::int32_t digits, Pass pass, SeriesArrays& arrays) {
  arrays = dorvane::AllocateSeriesArrays(digits);
  const auto start = std::chrono::steady_clock::now();
  pass(arrays, dorvane::kFirstPass);
  pass(arrays, dorvane::kSecondPass);
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count();
}

const char* InstructionSet(std::string_view kernel) {
  if (kernel == "avx3") return "AVX-512, 8 doubles a vector";
  if (kernel == "avx2") return "AVX2 and FMA, 4 doubles a vector";
  if (kernel == "sse4") return "SSE4.1, 2 doubles a vector";
  return "plain C++ for the baseline x86-64";
}

bool SameSum(const SeriesArrays& a, const SeriesArrays& b) {
  return a.last == b.last &&
         std::memcmp(a.sum, b.sum, sizeof(dorvane::Word) * (a.last + 1)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string_view kernel = dorvane::ActiveKernelName();
  std::printf("kernel: %.*s (%s)\n", static_cast<int>(kernel.size()),
              kernel.data(), InstructionSet(kernel));
  double speedup = 0.0;
  for (const std::int32_t digits : {10000, 100000}) {
    SeriesArrays straight;
    const double straightSeconds = TimeBothPasses(
        digits,
        [](SeriesArrays& a, const dorvane::PassParameters& p) {
          dorvane::ArctanPassStraight(a, p);
        },
        straight);
    double fastSeconds = 0.0;
    for (int r = 0; r < repeats; ++r) {
      SeriesArrays fast;
      const double s = TimeBothPasses(
          digits,
          [](SeriesArrays& a, const dorvane::PassParameters& p) {
            dorvane::ArctanPass(a, p);
          },
          fast);
      if (!SameSum(straight, fast)) {
        std::fprintf(stderr,
                     "fast passes differ from the straight ones at %d digits\n",
                     static_cast<int>(digits));
        return 1;
      }
      if (r == 0 || s < fastSeconds) fastSeconds = s;
    }
    speedup = straightSeconds / fastSeconds;
    std::printf(
        "%6d digits: straight %.3f s, fast %.4f s (best of %d), speedup %.1f\n",
        static_cast<int>(digits), straightSeconds, fastSeconds, repeats,
        speedup);
  }
  std::printf("speedup 100000: %.1f\n", speedup);
  return 0;
}
