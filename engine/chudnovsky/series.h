// Chudnovsky's series, summed by binary splitting:
//
//   pi = 426880 * sqrt(10005) / Sigma,
//   Sigma = sum over k >= 0 of a_k * (13591409 + 545140134 k), a_0 = 1,
//   a_k / a_(k-1) = -(6k-5)(2k-1)(6k-1) / (k^3 * 640320^3 / 24).
//
// For a range of terms [a, b), P(a, b) and Q(a, b) are the products of the
// ratios' numerators and denominators over k = a .. b-1 (term 0 counts as
// 1 / 1), and T(a, b) / Q(a, b) is the range's part of Sigma divided by
// a_(a-1) (a_(-1) = 1); for the whole range [0, n) T / Q is Sigma cut off
// after n terms. Two adjacent ranges merge as P = P1 P2, Q = Q1 Q2,
// T = T1 Q2 + P1 T2.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>

#include "engine/chudnovsky/integer.h"

namespace dorvane::chudnovsky {

// Each term is smaller than the one before by a factor of more than
// 640320^3 / 1728 = 2^47.1103...: (6k-5)(2k-1)(6k-1) < 72 k^3.
inline constexpr double kBitsPerTerm = 47.11;

// Terms that sum Sigma with an error below 2^-(bits + 50) relative to it:
// the omitted tail of the alternating series is below its first term,
// a_n (A + B n) < 2^(-47.11 n) (1 + 41 n) Sigma, and n exceeds bits / 47.11
// by two terms (94 bits), of which 1 + 41 n < 2^37 takes less than half for
// any n below 3 * 10^9.
std::int64_t TermsForBits(std::int64_t bits);

struct SeriesSum {
  Integer q;  // Q(0, n)
  Integer t;  // T(0, n): Sigma ~ t / q
  // Wall-clock seconds the merges spent checking their products, added up
  // over the threads.
  double checkSeconds = 0;
};

// A product of a merge is not the product of its factors (their residues
// disagree): the machine miscomputed.
class SeriesProductWrong : public std::exception {
 public:
  const char* what() const noexcept override {
    return "a product of the series is wrong";
  }
};

// Sums the first `terms` terms (terms >= 1) on up to `threads` threads: the
// two halves of a range run on two threads as long as threads are free, and
// the products of a merge share the threads of that merge. A factored sum
// cancels the common factors of P and Q in its short ranges: smaller
// numbers above them, for the upkeep of the factors' lists below. termsDone is
// called with the counts of terms finished, from any of the threads,
// possibly at once; it may be empty. Throws dorvane::Stopped once stop is
// requested, ThreadStartFailure when a thread cannot be started and
// SeriesProductWrong when a large product fails its check.
SeriesSum SumSeries(std::int64_t terms, int threads, bool factored,
                    const std::function<void(std::int64_t)>& termsDone,
                    const std::stop_token& stop = {});

}  // namespace dorvane::chudnovsky
