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

// The binary splitting's merge of ranges of n limbs: MergeProducts against
// its four products by Multiply, on one thread. Timed at 10^6 limbs rather
// than 2^20: the sum's extra bits make 2^20 the one size where the merge's
// transform is half as long again as the products'.
void BenchMerge(std::FILE* out, mp_size_t n) {
  mpz_t f[6], p, q, t, x, y;
  gmp_randstate_t state;
  gmp_randinit_default(state);
  for (mpz_t& v : f) {
    mpz_init(v);
    mpz_urandomb(v, state, 64 * static_cast<mp_bitcnt_t>(n));
  }
  mpz_inits(p, q, t, x, y, nullptr);
  const double merged = MedianSeconds([&] {
    bignum::MergeProducts(p, q, t, f[0], f[1], f[2], f[3], f[4], f[5], 1);
  });
  const double apart = MedianSeconds([&] {
    bignum::MultiplyInto(p, f[0], f[3], 1);
    bignum::MultiplyInto(q, f[1], f[4], 1);
    bignum::MultiplyInto(x, f[2], f[4], 1);
    bignum::MultiplyInto(y, f[0], f[5], 1);
    mpz_add(t, x, y);
  });
  std::fprintf(out, "merge vs four products %lld: %.2f (%.6f s, %.6f s)\n",
               static_cast<long long>(n), apart / merged, merged, apart);
  for (mpz_t& v : f) mpz_clear(v);
  mpz_clears(p, q, t, x, y, nullptr);
  gmp_randclear(state);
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
    if (log == 20) {
      std::fprintf(out, "mul vs gmp 1048576: %.2f\n", gmp / one);
      BenchMerge(out, 1000000);
    }
    if (log == 22) {
      std::fprintf(out, "mul threads speedup 4194304: %.2f\n", one / all);
    }
    std::fflush(out);
  }
}

}  // namespace dorvane::bench
