#include "engine/chudnovsky/series.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/bignum/memory.h"
#include "engine/bignum/multiply.h"
#include "engine/parallel/tasks.h"
#include "engine/stop.h"

namespace dorvane::chudnovsky {

namespace {

constexpr unsigned long kA = 13591409;
constexpr unsigned long kB = 545140134;
// 640320^3 / 24 = 2^15 3^2 5^3 * 23^3 29^3, in two factors that fit the
// 32-bit unsigned long of Windows.
constexpr unsigned long kC3Over24Low = 36864000;    // 2^15 3^2 5^3
constexpr unsigned long kC3Over24High = 296740963;  // 23^3 29^3

// A factored number: primes ascending, with their exponents. From GMP's
// pools: a list is made and dropped for every term, as its integers are.
using PrimePower = std::pair<std::uint32_t, std::uint32_t>;
using Factors = std::vector<PrimePower, bignum::PoolAllocator<PrimePower>>;

// The smallest prime factor of every odd number up to a limit, when it is
// below 2^16 (0 for a prime): composites up to 2^32 all have one.
class Sieve {
 public:
  explicit Sieve(std::uint64_t limit) : smallest_(limit / 2 + 1, 0) {
    for (std::uint64_t p = 3; p * p <= limit; p += 2) {
      if (smallest_[p / 2] != 0) continue;
      for (std::uint64_t j = p * p; j <= limit; j += 2 * p) {
        if (smallest_[j / 2] == 0) {
          smallest_[j / 2] = static_cast<std::uint16_t>(p);
        }
      }
    }
  }
  // Adds x's odd prime factors, each `power` times, to f (unsorted).
  void Factor(std::uint64_t x, std::uint32_t power, Factors& f) const {
    while (x % 2 == 0) x /= 2;
    while (x > 1) {
      const std::uint32_t p = smallest_[x / 2];
      if (p == 0) {
        f.emplace_back(static_cast<std::uint32_t>(x), power);
        return;
      }
      f.emplace_back(p, power);
      x /= p;
    }
  }

 private:
  std::vector<std::uint16_t> smallest_;
};

// Sorts f and adds up the exponents of equal primes.
void Normalize(Factors& f) {
  std::sort(f.begin(), f.end());
  std::size_t out = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (out > 0 && f[out - 1].first == f[i].first) {
      f[out - 1].second += f[i].second;
    } else {
      f[out++] = f[i];
    }
  }
  f.resize(out);
}

Factors Merge(const Factors& a, const Factors& b) {
  Factors result;
  result.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].first < b[j].first)) {
      result.push_back(a[i++]);
    } else if (i == a.size() || b[j].first < a[i].first) {
      result.push_back(b[j++]);
    } else {
      result.emplace_back(a[i].first, a[i].second + b[j].second);
      ++i;
      ++j;
    }
  }
  return result;
}

// Removes the common factor of x (factored as fx) and y (fy) from both.
void RemoveCommonFactor(mpz_ptr x, Factors& fx, mpz_ptr y, Factors& fy) {
  Integer common(1);
  unsigned long word = 1;
  std::size_t i = 0, j = 0;
  auto keep = [](Factors& f) {
    std::erase_if(f, [](const auto& e) { return e.second == 0; });
  };
  bool any = false;
  while (i < fx.size() && j < fy.size()) {
    if (fx[i].first < fy[j].first) {
      ++i;
    } else if (fy[j].first < fx[i].first) {
      ++j;
    } else {
      const std::uint32_t e = std::min(fx[i].second, fy[j].second);
      fx[i].second -= e;
      fy[j].second -= e;
      any = true;
      for (std::uint32_t n = 0; n < e; ++n) {
        // Words of up to 32 bits, which Windows' unsigned long holds.
        if (word > 0xffffffffUL / fx[i].first) {
          mpz_mul_ui(common, common, word);
          word = 1;
        }
        word *= fx[i].first;
      }
      ++i;
      ++j;
    }
  }
  if (!any) return;
  mpz_mul_ui(common, common, word);
  mpz_divexact(x, x, common);
  mpz_divexact(y, y, common);
  keep(fx);
  keep(fy);
}

// In a factored sum, ranges of up to this many terms keep P and Q factored
// as well, and a merge of two of them divides P1 and Q2 by their common
// factor (which divides P, Q and T of the merged range alike). Measured on
// the series for 4,000,000 digits on GMP's products (CPU seconds, one
// thread): none 2.11, 32 terms 1.65, 1024 1.50, 16384 1.49, 262144 1.83
// (the lists grow too long to pay). With our products above 400 limbs the
// merges got cheaper and the lists' upkeep weighs more: 10,000,000 digits,
// one thread, series seconds: 128 terms 1.92, 512 1.97, 1024 1.90, 2048
// 1.91, 4096 1.96, 16384 2.05 to 2.10; 1,000,000 digits 0.125 at 2048,
// 0.141 at 16384. Against sums not factored at all (whole runs by turns,
// series seconds): 10,000,000 digits on one thread 1.72 to 1.76 factored
// against 1.59 to 1.62, 1,000,000 digits 0.127 against 0.098; on 13
// threads 100,000,000 digits 3.83 to 3.89 against 3.49 to 3.61, but
// 200,000,000 digits 8.67 against 8.44 with a peak of 4.26 GB against
// 5.45, and 300,000,000 digits on 10 threads 13.7 against 15.3 with 5.8 GB
// against 7.6. Short sums go unfactored (Options::factoredFrom,
// chudnovsky.h).
constexpr std::int64_t kFactoredTerms = 2048;

struct Range {
  Integer p, q, t;
  Factors fp, fq;
};

// The base case, one term k; factored when a sieve is given.
void Leaf(std::int64_t k, bool needP, const Sieve* sieve, Range& r) {
  if (k == 0) {
    mpz_set_ui(r.p, 1);
    mpz_set_ui(r.q, 1);
    mpz_set_ui(r.t, kA);
    return;
  }
  if (sieve != nullptr) {
    const auto uk = static_cast<std::uint64_t>(k);
    sieve->Factor(6 * uk - 5, 1, r.fp);
    sieve->Factor(2 * uk - 1, 1, r.fp);
    sieve->Factor(6 * uk - 1, 1, r.fp);
    Normalize(r.fp);
    sieve->Factor(uk, 3, r.fq);
    r.fq.insert(r.fq.end(), {{3, 2}, {5, 3}, {23, 3}, {29, 3}});
    Normalize(r.fq);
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

// What every range of one sum shares: read by all its threads, written by
// none (termsDone is the caller's, safe to call from several at once).
struct SeriesContext {
  std::int64_t terms;
  const Sieve* sieve;  // null: P and Q are never factored
  const std::function<void(std::int64_t)>& termsDone;
  const std::stop_token& stop;
  // The time the merges spent checking their products, from every thread.
  std::atomic<std::int64_t>& checkNanoseconds;

  // Only the whole sum's last range can do without P.
  bool NeedsP(std::int64_t b) const { return b != terms; }
  // Ranges up to twice the factored length merge with their factors.
  const Sieve* SieveFor(std::int64_t a, std::int64_t b) const {
    return b - a <= 2 * kFactoredTerms ? sieve : nullptr;
  }
};

// The factors go on up while the range is short enough to keep them.
void KeepFactors(const SeriesContext& c, std::int64_t a, std::int64_t b,
                 Range& left, Range& right) {
  if (c.SieveFor(a, b) != nullptr && b - a <= kFactoredTerms) {
    if (c.NeedsP(b)) left.fp = Merge(left.fp, right.fp);
    left.fq = Merge(left.fq, right.fq);
  } else {
    left.fp = Factors();
    left.fq = Factors();
  }
}

// left becomes [a, b) from itself ([a, m)) and right ([m, b)), on this
// thread alone. right's numbers are spent.
// The merge's four products as one (nine transforms where four products
// take twelve), on `threads` threads, into numbers of its own, then checked
// against the factors' residues: a wrong product is SeriesProductWrong.
// left becomes [a, b) from itself ([a, m)) and right ([m, b)).
void MergeByTransform(const SeriesContext& c, std::int64_t a, std::int64_t b,
                      Range& left, Range& right, int threads) {
  const bool needP = c.NeedsP(b);
  if (c.SieveFor(a, b) != nullptr) {
    RemoveCommonFactor(left.p, left.fp, right.q, right.fq);
  }
  // P = P1 P2, Q = Q1 Q2, T = T1 Q2 + P1 T2: reads the halves, writes p, q
  // and t only.
  Integer p, q, t;
  mpz_ptr const pOut = needP ? p.get() : nullptr;
  bignum::MergeProducts(pOut, q, t, left.p, left.q, left.t, right.p, right.q,
                        right.t, threads);
  const auto checkStart = std::chrono::steady_clock::now();
  const bool holds = bignum::MergeResidueHolds(
      pOut, q, t, left.p, left.q, left.t, right.p, right.q, right.t, threads);
  c.checkNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - checkStart)
                            .count();
  if (!holds) throw SeriesProductWrong();
  mpz_swap(left.p, p);
  mpz_swap(left.q, q);
  mpz_swap(left.t, t);
  KeepFactors(c, a, b, left, right);
}

// The merge on this thread alone; right's numbers are spent. Small numbers
// go to GMP in place, large ones to the transform.
void MergeHere(const SeriesContext& c, std::int64_t a, std::int64_t b,
               Range& left, Range& right) {
  if (static_cast<mp_size_t>(mpz_size(right.q)) >=
      bignum::TransformThreshold()) {
    MergeByTransform(c, a, b, left, right, 1);
    return;
  }
  const bool needP = c.NeedsP(b);
  if (c.SieveFor(a, b) != nullptr) {
    RemoveCommonFactor(left.p, left.fp, right.q, right.fq);
  }
  mpz_mul(left.t, left.t, right.q);
  mpz_mul(right.t, right.t, left.p);
  mpz_add(left.t, left.t, right.t);
  mpz_mul(left.q, left.q, right.q);
  if (needP) mpz_mul(left.p, left.p, right.p);
  if (!needP) left.p.Release();
  KeepFactors(c, a, b, left, right);
}

// Ranges of up to this many terms tell termsDone of their terms at once.
constexpr std::int64_t kReportedTerms = 128;

// [a, b) on this thread, halved down to single terms.
void SplitHere(const SeriesContext& c, std::int64_t a, std::int64_t b,
               bool reportHere, Range& r) {
  const bool reportBelow = reportHere && b - a > kReportedTerms;
  if (b - a == 1) {
    Leaf(a, c.NeedsP(b), c.SieveFor(a, b), r);
  } else {
    ThrowIfStopped(c.stop);
    const std::int64_t m = a + (b - a) / 2;
    Range right;
    SplitHere(c, a, m, reportBelow, r);
    SplitHere(c, m, b, reportBelow, right);
    MergeHere(c, a, b, r, right);
  }
  if (reportHere && !reportBelow && c.termsDone) c.termsDone(b - a);
}

}  // namespace

std::int64_t TermsForBits(std::int64_t bits) {
  return static_cast<std::int64_t>(static_cast<double>(bits) / kBitsPerTerm) +
         2;
}

SeriesSum SumSeries(std::int64_t terms, int threads, bool factored,
                    const std::function<void(std::int64_t)>& termsDone,
                    const std::stop_token& stop) {
  if (terms < 1) throw std::invalid_argument("SumSeries: no terms");
  std::optional<Sieve> sieve;
  if (factored) sieve.emplace(6 * static_cast<std::uint64_t>(terms));
  std::atomic<std::int64_t> checkNanoseconds{0};
  const SeriesContext context{terms, sieve ? &*sieve : nullptr, termsDone, stop,
                              checkNanoseconds};
  BinarySplitting<Range> steps;
  steps.basecase = [&](std::int64_t a, std::int64_t b, Range& out) {
    SplitHere(context, a, b, true, out);
  };
  steps.middle = BalancedMiddle;
  steps.merge = [&](std::int64_t a, std::int64_t, std::int64_t b, Range& left,
                    Range& right, int mergeThreads) {
    ThrowIfStopped(stop);
    MergeByTransform(context, a, b, left, right, mergeThreads);
  };
  Range r;
  BinarySplit(steps, 0, terms, threads, stop, r);
  return SeriesSum{std::move(r.q), std::move(r.t),
                   static_cast<double>(checkNanoseconds.load()) * 1e-9};
}

}  // namespace dorvane::chudnovsky
