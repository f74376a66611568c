#include "bench/bench_multiply.h"

#include <gmp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "engine/bignum/multiply.h"

namespace dorvane::bench {
namespace {

// The median of a few runs: as many as fit in about a second, 3 to 9.
double MedianSeconds(const std::function<void()>& run) {
  std::vector<double> times;
  double total = 0;
  while (times.size() < 3 || (times.size() < 9 && total < 1.0)) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    times.push_back(t);
    total += t;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

void BenchMultiply(std::FILE* out, int maxLog) {
  const int cpus =
      std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::fprintf(out, "multiplication kernel %.*s, %d CPUs\n",
               static_cast<int>(bignum::ActiveMultiplyKernel().size()),
               bignum::ActiveMultiplyKernel().data(), cpus);
  std::fprintf(out, "%10s %12s %12s %12s %8s %8s\n", "limbs", "gmp s",
               "mul 1 s", "mul all s", "vs gmp", "threads");
  std::mt19937_64 random(27);
  for (int log = 12; log <= maxLog; ++log) {
    const mp_size_t n = mp_size_t{1} << log;
    std::vector<mp_limb_t> a(static_cast<std::size_t>(n)),
        b(static_cast<std::size_t>(n)), r(2 * static_cast<std::size_t>(n));
    for (mp_limb_t& limb : a) limb = random();
    for (mp_limb_t& limb : b) limb = random();
    // One product first, so that the twiddle tables are built.
    bignum::Multiply(r.data(), a.data(), n, b.data(), n, cpus);
    const double gmp =
        MedianSeconds([&] { mpn_mul(r.data(), a.data(), n, b.data(), n); });
    const double one = MedianSeconds(
        [&] { bignum::Multiply(r.data(), a.data(), n, b.data(), n, 1); });
    const double all = MedianSeconds(
        [&] { bignum::Multiply(r.data(), a.data(), n, b.data(), n, cpus); });
    std::fprintf(out, "%10lld %12.6f %12.6f %12.6f %8.2f %8.2f\n",
                 static_cast<long long>(n), gmp, one, all, gmp / one,
                 one / all);
    if (log == 20) std::fprintf(out, "mul vs gmp 1048576: %.2f\n", gmp / one);
    if (log == 22) {
      std::fprintf(out, "mul threads speedup 4194304: %.2f\n", one / all);
    }
    std::fflush(out);
  }
}

}  // namespace dorvane::bench
