// Each sum is split at k = hexPosition: below it, 16^(d-k) mod m over m
// gives the fraction of the term, with the power taken by square and
// double under the modulus; beyond it the terms are below 2^-4 each and
// only a few reach the 64 bits kept. Fractions are 64-bit fixed-point and
// add modulo 2^64, which drops the integer parts.
#include "engine/chudnovsky/hex_digits.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/parallel/tasks.h"

namespace dorvane::chudnovsky {

// hex_digits_simd.cpp: the four sums' terms k in [first, last) whose
// moduli are below 2^26, added to sums, on the CPU's widest vectors.
void NarrowHeadSumsOnThisCpu(std::int64_t d, std::int64_t first,
                             std::int64_t last, const std::uint64_t* offsets,
                             std::uint64_t* sums);
// The same for moduli up to 2^50 where the CPU has fused multiply-add;
// false, touching nothing, where it has not.
bool WideHeadSumsOnThisCpu(std::int64_t d, std::int64_t first,
                           std::int64_t last, const std::uint64_t* offsets,
                           std::uint64_t* sums);

namespace {

__extension__ typedef unsigned __int128 UInt128;

// a * b mod m for a, b < m < 2^50: the quotient from double arithmetic is
// off by at most a few units, which the exact 64-bit remainder corrects.
inline std::uint64_t MulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m,
                            double inverse) {
  const auto q = static_cast<std::int64_t>(static_cast<double>(a) *
                                           static_cast<double>(b) * inverse);
  auto r = static_cast<std::int64_t>(a * b - static_cast<std::uint64_t>(q) * m);
  const auto sm = static_cast<std::int64_t>(m);
  while (r < 0) r += sm;
  while (r >= sm) r -= sm;
  return static_cast<std::uint64_t>(r);
}

// floor(2^64 r / m) for r < m.
inline std::uint64_t Fraction(std::uint64_t r, std::uint64_t m) {
  if (m <= 0xffffffffu) {
    const std::uint64_t high = (r << 32) / m;
    const std::uint64_t rest = (r << 32) % m;
    return (high << 32) | ((rest << 32) / m);
  }
  return static_cast<std::uint64_t>((static_cast<UInt128>(r) << 64) / m);
}

constexpr int kSums = 4;
constexpr std::uint64_t kOffsets[kSums] = {1, 4, 5, 6};

// 4 S1 - 2 S4 - S5 - S6 over the terms k in [first, last), all at or below
// the position d: 2^(4(d-k)) mod (8k+j) for the four moduli at once, by
// square and double from the exponent's top bit, with the 64-bit MulMod.
std::uint64_t HeadSumWide(std::int64_t d, std::int64_t first,
                          std::int64_t last) {
  std::uint64_t sums[kSums] = {};
  for (std::int64_t k = first; k < last; ++k) {
    const auto exponent = static_cast<std::uint64_t>(4 * (d - k));
    std::uint64_t m[kSums], r[kSums];
    double inverse[kSums];
    for (int j = 0; j < kSums; ++j) {
      m[j] = 8 * static_cast<std::uint64_t>(k) + kOffsets[j];
      inverse[j] = 1.0 / static_cast<double>(m[j]);
      r[j] = 1 % m[j];
    }
    if (exponent != 0) {
      for (int bit = 63 - __builtin_clzll(exponent); bit >= 0; --bit) {
        const bool doubling = (exponent >> bit) & 1;
        for (int j = 0; j < kSums; ++j) {
          r[j] = MulMod(r[j], r[j], m[j], inverse[j]);
          if (doubling) {
            r[j] <<= 1;
            if (r[j] >= m[j]) r[j] -= m[j];
          }
        }
      }
    }
    for (int j = 0; j < kSums; ++j) sums[j] += Fraction(r[j], m[j]);
  }
  return 4 * sums[0] - 2 * sums[1] - sums[2] - sums[3];
}

// The lanes that NarrowHeadSums (hex_digits_simd.cpp) computes past the
// last term, at most: a scalable vector of doubles holds up to 256.
constexpr std::int64_t kMaxLanes = 256;

std::uint64_t HeadSumNarrow(std::int64_t d, std::int64_t first,
                            std::int64_t last) {
  std::uint64_t sums[kSums] = {};
  NarrowHeadSumsOnThisCpu(d, first, last, kOffsets, sums);
  return 4 * sums[0] - 2 * sums[1] - sums[2] - sums[3];
}

// wideModuli takes the 64-bit scalar path for every term, so that the tests
// can hold the vector paths against it.
std::uint64_t HeadSum(std::int64_t d, std::int64_t first, std::int64_t last,
                      bool wideModuli) {
  if (wideModuli) return HeadSumWide(d, first, last);
  if (8 * (last + kMaxLanes) + 6 < (std::int64_t{1} << 26)) {
    return HeadSumNarrow(d, first, last);
  }
  std::uint64_t sums[kSums] = {};
  if (8 * (last + kMaxLanes) + 6 < (std::int64_t{1} << 50) &&
      WideHeadSumsOnThisCpu(d, first, last, kOffsets, sums)) {
    return 4 * sums[0] - 2 * sums[1] - sums[2] - sums[3];
  }
  return HeadSumWide(d, first, last);
}

// The terms beyond the position: 16^-(k-d) / (8k+j) for k > d, while they
// reach the 64 bits kept.
std::uint64_t TailSum(std::int64_t d) {
  std::uint64_t sums[kSums] = {};
  for (std::int64_t k = d + 1; 4 * (k - d) < 64; ++k) {
    const UInt128 numerator = static_cast<UInt128>(1) << (64 - 4 * (k - d));
    for (int j = 0; j < kSums; ++j) {
      sums[j] += static_cast<std::uint64_t>(
          numerator / (8 * static_cast<std::uint64_t>(k) + kOffsets[j]));
    }
  }
  return 4 * sums[0] - 2 * sums[1] - sums[2] - sums[3];
}

}  // namespace

std::uint64_t PiBitsAfter(
    std::int64_t hexPosition, int threads, bool wideModuli,
    const std::stop_token& stop,
    const std::function<void(std::int64_t done, std::int64_t parts)>&
        partsDone) {
  const std::int64_t terms = hexPosition + 1;
  // Four parts a thread at least, for the balance, and parts of at most
  // about 2^20 terms, so that a stop request is seen within a fraction of
  // a second.
  const std::int64_t parts = std::clamp<std::int64_t>(
      terms / 4096, 1,
      std::max<std::int64_t>(std::max(threads, 1) * 4, terms >> 20));
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(parts));
  std::atomic<std::int64_t> finished{0};
  std::vector<std::function<void()>> tasks;
  for (std::int64_t i = 0; i < parts; ++i) {
    // Reads the position; writes sums[i] only (and counts itself done).
    tasks.emplace_back([&, i] {
      sums[static_cast<std::size_t>(i)] = HeadSum(
          hexPosition, terms * i / parts, terms * (i + 1) / parts, wideModuli);
      if (partsDone) partsDone(++finished, parts);
    });
  }
  RunTasks(std::move(tasks), threads, stop);
  std::uint64_t total = TailSum(hexPosition);
  for (std::uint64_t s : sums) total += s;
  return total;
}

}  // namespace dorvane::chudnovsky
