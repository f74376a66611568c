// dorvane-bench: times both passes of the formula, straight and on the fast
// kernel, at 10000 and 100000 digits, on fresh arrays each time, and Machin's
// formula on GMP integers (bench/gmp_machin.h) at the same counts as a
// second baseline.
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
#include <memory>
#include <string>
#include <string_view>

#include "bench/gmp_machin.h"
#include "engine/kernel.h"
#include "engine/render.h"
#include "engine/series.h"

namespace {

using dorvane::SeriesArrays;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for pass 1 and pass 2 on fresh arrays. The sum is compared with
// the straight result by the caller, so that no run can silently differ.
template <typename Pass>
double TimeBothPasses(std::int32_t digits, Pass pass, SeriesArrays& arrays) {
  arrays = dorvane::AllocateSeriesArrays(digits);
  const auto start = Clock::now();
  pass(arrays, dorvane::kFirstPass);
  pass(arrays, dorvane::kSecondPass);
  return SecondsSince(start);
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

// "3." and the decimals of a finished sum, without the exponent.
std::string Decimals(const SeriesArrays& a, std::int32_t digits) {
  const auto text = std::make_unique<char[]>(
      static_cast<std::size_t>(dorvane::ResultTextBufferSize(digits)));
  dorvane::RenderDecimal(digits / dorvane::kDigitsPerWord + 1,
                         dorvane::kDigitsPerWord, a.sum, text.get());
  std::string decimals(text.get());
  return decimals.substr(0, decimals.rfind('e'));
}

// Seconds for the GMP baseline; its digits must be those of the fast sum.
double TimeGmp(std::int32_t digits, const SeriesArrays& fast, bool& same) {
  const auto start = Clock::now();
  const std::string gmp = dorvane::bench::GmpMachinPi(digits);
  const double seconds = SecondsSince(start);
  same = gmp == Decimals(fast, digits);
  return seconds;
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
    SeriesArrays fast;
    for (int r = 0; r < repeats; ++r) {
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
    bool sameDigits = false;
    const double gmpSeconds = TimeGmp(digits, fast, sameDigits);
    if (!sameDigits) {
      std::fprintf(
          stderr,
          "the GMP baseline differs from the fast passes at %d digits\n",
          static_cast<int>(digits));
      return 1;
    }
    speedup = straightSeconds / fastSeconds;
    std::printf(
        "%6d digits: straight %.3f s, fast %.4f s (best of %d), speedup %.1f; "
        "gmp %.3f s, fast %.1fx faster\n",
        static_cast<int>(digits), straightSeconds, fastSeconds, repeats,
        speedup, gmpSeconds, gmpSeconds / fastSeconds);
  }
  std::printf("speedup 100000: %.1f\n", speedup);
  return 0;
}
