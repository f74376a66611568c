// dorvane-bench: times both passes of the formula, straight and on the fast
// kernel, at 10000 and 100000 digits, on fresh arrays each time; then the
// fast kernel at 1,000,000 digits on one thread and on every core, and as
// many independent one-thread runs at once (what the machine can give the
// threads). Machin's formula on GMP integers (bench/gmp_machin.h) is timed at
// the same counts as a second baseline; at 1,000,000 digits it takes minutes,
// so only when asked for with --gmp-million.
//
// Usage: dorvane-bench [--gmp-million] [repeats]   (default 5 fast runs per
// digit count up to 100000, at most 2 at 1,000,000; the best is kept).
// DORVANE_KERNEL chooses the kernel as it does for the program. The last two
// lines of the output are
//   speedup 100000: <straight seconds / fast seconds>
//   threads speedup 1000000: <one thread's seconds / every core's seconds>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef DORVANE_BENCH_GMP
#include "bench/gmp_machin.h"
#endif
#include "engine/machin/kernel.h"
#include "engine/machin/series.h"
#include "engine/render.h"
#include "files/text.h"

namespace {

using dorvane::PassParameters;
using dorvane::SeriesArrays;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds for pass 1 and pass 2 on fresh arrays.
template <typename Pass>
double TimeBothPasses(std::int32_t digits, Pass pass, SeriesArrays& arrays) {
  arrays = dorvane::AllocateSeriesArrays(digits);
  const auto start = Clock::now();
  pass(arrays, dorvane::kFirstPass);
  pass(arrays, dorvane::kSecondPass);
  return SecondsSince(start);
}

// The best of repeats fast runs on the given threads; every run's sum must
// be that of reference (or becomes the reference when it is empty).
double BestFast(std::int32_t digits, std::int32_t threads, int repeats,
                SeriesArrays& reference, bool& same) {
  double best = 0.0;
  same = true;
  for (int r = 0; r < repeats; ++r) {
    SeriesArrays fast;
    const double s = TimeBothPasses(
        digits,
        [threads](SeriesArrays& a, const PassParameters& p) {
          dorvane::PassOptions options;
          options.threads = threads;
          dorvane::ArctanPass(a, p, options);
        },
        fast);
    if (reference.sum == nullptr) {
      reference = std::move(fast);
    } else if (std::memcmp(reference.sum, fast.sum,
                           sizeof(dorvane::Word) * (fast.last + 1)) != 0) {
      same = false;
    }
    if (r == 0 || s < best) best = s;
  }
  return best;
}

// Seconds until `runs` independent one-thread runs, started at once, have
// all finished (the best of repeats): what the machine gives that many busy
// threads that never wait for each other.
double BestIndependentRuns(std::int32_t digits, std::int32_t runs,
                           int repeats) {
  double best = 0.0;
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    {
      std::vector<std::jthread> threads;
      for (std::int32_t i = 0; i < runs; ++i) {
        threads.emplace_back([digits] {
          SeriesArrays arrays = dorvane::AllocateSeriesArrays(digits);
          dorvane::ArctanPass(arrays, dorvane::kFirstPass);
          dorvane::ArctanPass(arrays, dorvane::kSecondPass);
        });
      }
    }
    const double s = SecondsSince(start);
    if (r == 0 || s < best) best = s;
  }
  return best;
}

const char* InstructionSet(std::string_view kernel) {
  if (kernel == "avx3") return "AVX-512, 8 doubles a vector";
  if (kernel == "avx2") return "AVX2 and FMA, 4 doubles a vector";
  if (kernel == "sse4") return "SSE4.1, 2 doubles a vector";
  return "plain C++ for the baseline x86-64";
}

// "3." and the decimals of a finished sum.
[[maybe_unused]] std::string Decimals(const SeriesArrays& a,
                                      std::int32_t digits) {
  const std::string text(dorvane::RenderPi(a, digits).get());
  return text.substr(0, text.rfind('e'));
}

// Seconds for the GMP baseline, whose digits must be those of the fast sum;
// negative when the benchmark was built without GMP.
double TimeGmp([[maybe_unused]] std::int32_t digits,
               [[maybe_unused]] const SeriesArrays& fast, bool& same) {
  same = true;
#ifdef DORVANE_BENCH_GMP
  const auto start = Clock::now();
  const std::string gmp = dorvane::bench::GmpMachinPi(digits);
  const double seconds = SecondsSince(start);
  same = gmp == Decimals(fast, digits);
  return seconds;
#else
  return -1.0;
#endif
}

int Differs(const char* what, std::int32_t digits) {
  std::fprintf(stderr, "%s differ at %d digits\n", what,
               static_cast<int>(digits));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A line as soon as it is known, also into a file: the run is long.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool gmpMillion = false;
  int repeats = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gmp-million") == 0) {
      gmpMillion = true;
    } else {
      const std::optional<int> n = dorvane::ParseDecimal<int>(argv[i]);
      if (!n || *n < 1) {
        std::fprintf(stderr,
                     "dorvane-bench: repeats must be a whole number of at "
                     "least 1, not '%s'\n",
                     argv[i]);
        return 2;
      }
      repeats = *n;
    }
  }
  const std::string_view kernel = dorvane::ActiveKernelName();
  const std::int32_t cores = dorvane::AvailableCores();
  std::printf("kernel: %.*s (%s), %d cores\n", static_cast<int>(kernel.size()),
              kernel.data(), InstructionSet(kernel), static_cast<int>(cores));

  double speedup = 0.0;
  double fast100000 = 0.0;
  for (const std::int32_t digits : {10000, 100000}) {
    SeriesArrays straight;
    const double straightSeconds = TimeBothPasses(
        digits,
        [](SeriesArrays& a, const PassParameters& p) {
          dorvane::ArctanPassStraight(a, p);
        },
        straight);
    bool same = false;
    const double fastSeconds = BestFast(digits, 1, repeats, straight, same);
    if (!same) return Differs("fast and straight passes", digits);
    const double gmpSeconds = TimeGmp(digits, straight, same);
    if (!same) return Differs("the GMP baseline and the passes", digits);
    speedup = straightSeconds / fastSeconds;
    fast100000 = fastSeconds;
    std::printf(
        "%7d digits: straight %.3f s, fast %.4f s (best of %d), speedup %.1f",
        static_cast<int>(digits), straightSeconds, fastSeconds, repeats,
        speedup);
    if (gmpSeconds >= 0.0) std::printf("; gmp %.3f s", gmpSeconds);
    std::printf("\n");
  }

  constexpr std::int32_t kMillion = 1000000;
  const int millionRepeats = std::min(repeats, 2);
  SeriesArrays million;
  bool same = false;
  const double oneThread = BestFast(kMillion, 1, millionRepeats, million, same);
  if (!same) return Differs("repeated runs", kMillion);
  const double allCores =
      BestFast(kMillion, cores, millionRepeats, million, same);
  if (!same) return Differs("one thread and every core", kMillion);
  std::printf(
      "%7d digits: fast %.3f s on 1 thread, %.3f s on %d threads "
      "(best of %d)",
      static_cast<int>(kMillion), oneThread, allCores, static_cast<int>(cores),
      millionRepeats);
  if (gmpMillion) {
    const double gmpSeconds = TimeGmp(kMillion, million, same);
    if (!same) return Differs("the GMP baseline and the passes", kMillion);
    if (gmpSeconds >= 0.0) {
      std::printf("; gmp %.1f s, %.1f times the fast time on 1 thread",
                  gmpSeconds, gmpSeconds / oneThread);
    } else {
      std::printf("; no GMP in this build");
    }
  }
  std::printf("\n");
  // The threads' speedup can be no better than what the machine gives
  // independent work on as many threads.
  const double independent =
      BestIndependentRuns(kMillion, cores, millionRepeats);
  std::printf(
      "%7d digits: %d independent one-thread runs at once %.3f s, "
      "%.2f times the work of one\n",
      static_cast<int>(kMillion), static_cast<int>(cores), independent,
      cores * oneThread / independent);
  // time ~ digits^k between the two counts.
  std::printf("growth exponent 100000 to 1000000: %.2f\n",
              std::log(oneThread / fast100000) / std::log(10.0));
  std::printf("speedup 100000: %.1f\n", speedup);
  std::printf("threads speedup 1000000: %.2f\n", oneThread / allCores);
  return 0;
}
