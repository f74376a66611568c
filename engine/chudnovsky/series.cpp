#include "engine/chudnovsky/series.h"

#include <cmath>
#include <stdexcept>

#include "engine/chudnovsky/parallel.h"

namespace dorvane::chudnovsky {

namespace {

constexpr unsigned long kA = 13591409;
constexpr unsigned long kB = 545140134;
// 640320^3 / 24 = 2^15 3^2 5^3 * 23^3 29^3, in two factors that fit the
// 32-bit unsigned long of Windows.
constexpr unsigned long kC3Over24Low = 36864000;    // 2^15 3^2 5^3
constexpr unsigned long kC3Over24High = 296740963;  // 23^3 29^3

struct Range {
  Integer p, q, t;
};

// The base case, one term k.
void Leaf(std::int64_t k, bool needP, Range& r) {
  if (k == 0) {
    mpz_set_ui(r.p, 1);
    mpz_set_ui(r.q, 1);
    mpz_set_ui(r.t, kA);
    return;
  }
  const auto uk = static_cast<unsigned long>(k);
  mpz_set_ui(r.p, 6 * uk - 5);
  mpz_mul_ui(r.p, r.p, 2 * uk - 1);
  mpz_mul_ui(r.p, r.p, 6 * uk - 1);
  mpz_set_ui(r.q, uk);
  mpz_mul_ui(r.q, r.q, uk);
  mpz_mul_ui(r.q, r.q, uk);
  mpz_mul_ui(r.q, r.q, kC3Over24Low);
  mpz_mul_ui(r.q, r.q, kC3Over24High);
  mpz_set_ui(r.t, uk);
  mpz_mul_ui(r.t, r.t, kB);
  mpz_add_ui(r.t, r.t, kA);
  mpz_mul(r.t, r.t, r.p);
  if (k % 2 == 1) mpz_neg(r.t, r.t);
  if (!needP) mpz_set_ui(r.p, 0);
}

// The size of the numbers of term k grows like its ratio's factors: about
// 3 log2(k) + 53 bits. Splitting a range between threads where half of
// that weight lies on each side balances their work.
double Weight(double k) {
  return 53 * k + 3 * (k * std::log2(k + 1) - k / std::log(2.0));
}

std::int64_t BalancedMiddle(std::int64_t a, std::int64_t b) {
  const double half =
      (Weight(static_cast<double>(a)) + Weight(static_cast<double>(b))) / 2;
  std::int64_t lo = a + 1, hi = b - 1;
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (Weight(static_cast<double>(mid)) < half) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void Split(std::int64_t a, std::int64_t b, bool needP, int threads,
           const std::function<void(std::int64_t)>& termsDone, Range& r) {
  if (b - a == 1) {
    Leaf(a, needP, r);
    if (termsDone) termsDone(1);
    return;
  }
  Range right;
  if (threads > 1) {
    const std::int64_t m = BalancedMiddle(a, b);
    const int leftThreads = threads / 2;
    RunBoth(
        [&] { Split(a, m, true, leftThreads, termsDone, r); },
        [&] { Split(m, b, needP, threads - leftThreads, termsDone, right); },
        2);
    // T = T1 Q2 + P1 T2, Q = Q1 Q2, P = P1 P2, the products on the threads.
    Integer t2p1;
    Integer q;
    RunTasks({[&] { mpz_mul(r.t, r.t, right.q); },
              [&] { mpz_mul(t2p1, right.t, r.p); },
              [&] { mpz_mul(q, r.q, right.q); },
              [&] {
                if (needP) mpz_mul(r.p, r.p, right.p);
              }},
             threads);
    mpz_add(r.t, r.t, t2p1);
    mpz_swap(r.q, q);
  } else {
    const std::int64_t m = a + (b - a) / 2;
    Split(a, m, true, 1, termsDone, r);
    Split(m, b, needP, 1, termsDone, right);
    mpz_mul(r.t, r.t, right.q);
    mpz_mul(right.t, right.t, r.p);
    mpz_add(r.t, r.t, right.t);
    mpz_mul(r.q, r.q, right.q);
    if (needP) mpz_mul(r.p, r.p, right.p);
  }
  if (!needP) r.p.Release();
}

}  // namespace

std::int64_t TermsForBits(std::int64_t bits) {
  return static_cast<std::int64_t>(static_cast<double>(bits) / kBitsPerTerm) +
         2;
}

SeriesSum SumSeries(std::int64_t terms, int threads,
                    const std::function<void(std::int64_t)>& termsDone) {
  if (terms < 1) throw std::invalid_argument("SumSeries: no terms");
  Range r;
  Split(0, terms, false, threads, termsDone, r);
  return SeriesSum{std::move(r.q), std::move(r.t)};
}

}  // namespace dorvane::chudnovsky
