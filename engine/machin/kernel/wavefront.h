// The block interface shared by the kernel implementations.
//
// A block is a run of H consecutive half-steps of a pass (H = the
// implementation's halfStepsPerBlock), computed as one skewed wavefront over
// the words first..last: half-step h of the block divides word k at time
// k - first + h, right after half-step h - 1 has produced it. Every
// half-step of the block works on the whole range first..last even though
// the straight pass would let its first index move up within the block: the
// words it would leave out are zero, and dividing zero words with a zero
// remainder gives zero words, so the term and the quotients come out the
// same.
//
// The caller (engine/machin/kernel/pass.cpp) only starts a block at an
// iteration boundary (an even number of half-steps done) and only when first +
// 2 H < last, so that no end test of the pass can fire inside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "engine/machin/fixed_decimal.h"
#include "engine/machin/kernel/wait.h"

namespace dorvane::kernel {

// No implementation runs more half-steps per block than this; the caller
// sizes its stack buffers with it.
inline constexpr std::int32_t kMaxHalfStepsPerBlock = 64;

struct Block {
  // Words first..last of term are divided H times by squaredDivisor, in
  // place. No word outside first..last is read or written.
  FixedDecimal term;
  // Words first..last of sum receive the signed quotients of the H
  // half-steps, unnormalised: each word changes by less than H * 10000 and
  // may leave 0..9999. The caller normalises before anything else reads it.
  FixedDecimal sum;
  std::int32_t first;
  std::int32_t last;
  std::int32_t squaredDivisor;
  // The odd denominator of the block's first half-step; half-step h uses
  // denominator + 2 h. All of them are at most kMaxKernelDivisor, and the
  // squared divisor at most kMaxPlainDivisor
  // (engine/machin/kernel/reciprocal.h).
  std::int32_t denominator;
  // Whether the divisions by the odd denominators take the correction step
  // of engine/machin/kernel/reciprocal.h; required once one of them exceeds
  // kMaxPlainDivisor, allowed for any.
  bool corrected;
  // Whether the block's first half-step adds (then the odd ones subtract),
  // or the other way round.
  bool firstAdded;
  // Out, H entries: firstNonZero[h] is the index of the first nonzero word
  // of the term after half-step h, exactly when that index is at most
  // first + 2 h; otherwise some value above first + 2 h. That is all the
  // leading-zero skip needs, as f can gain at most 2 words per half-step.
  std::int32_t* firstNonZero;
  // Sharing a pass between threads (engine/machin/kernel/pass.cpp); all null
  // for a block that runs alone. ahead: the progress of the block before this
  // one. The block reads a term word only once ahead has passed it.
  const Signal* ahead;
  // progress: this block's own: every word below it is final, as far as
  // this block is concerned. Raised as the block writes words, and set to
  // kBlockDone when it has written its last. It must start at first or
  // below before the block runs.
  Signal* progress;
  // stop: the pass's. The block throws PassStopped, leaving its words
  // unfinished, when the pass stops while it waits for ahead or as it
  // raises its progress.
  const PassStop* stop;
  // The segment of the block this call runs: the time steps that feed in
  // the term pairs segmentBegin..segmentEnd - 1 (pair 0 is the block's
  // first), the last segment (segmentEnd = kToTheEnd) also those that bring
  // the last pairs out. Threads share a block by running its segments in
  // turn, each handing the wavefront on to the next in state
  // (kWavefrontStateBytes, aligned to kWavefrontStateAlignment). The first
  // segment must take the head (at least kHeadPairs pairs, or all of them).
  // A block that runs whole: 0, kToTheEnd and no state.
  std::int64_t segmentBegin;
  std::int64_t segmentEnd;
  void* state;
  // When given, receives the time spent waiting for the block ahead.
  std::chrono::steady_clock::duration* waited;
};

inline constexpr std::int64_t kToTheEnd =
    std::numeric_limits<std::int64_t>::max();
inline constexpr std::size_t kWavefrontStateBytes = 8192;
inline constexpr std::size_t kWavefrontStateAlignment = 64;
// The time steps in which a block finds its first nonzero indices (see
// engine/machin/kernel/wavefront_driver-inl.h), for any implementation.
inline constexpr std::int64_t kHeadPairs = 2 * kMaxHalfStepsPerBlock + 2;

inline constexpr std::int32_t kBlockDone =
    std::numeric_limits<std::int32_t>::max();

using BlockFunction = void (*)(const Block& block);

// Divides each value (0 <= value <= 10^8 divisor - 1) by divisor through
// the division helper the implementation's block divides with, with the
// correction step or without; for tests.
using QuotientFunction = void (*)(std::int32_t divisor,
                                  const std::int64_t* values,
                                  std::int64_t* quotients, std::size_t count,
                                  bool corrected);

struct Implementation {
  std::string_view name;
  std::int32_t halfStepsPerBlock;
  BlockFunction runBlock;
  QuotientFunction divide;
};

// Word pairs. The blocks divide the words k and k + 1 together as one digit
// word[k] * 10000 + word[k + 1] of base 10^8, which halves the divisions
// (engine/machin/kernel/reciprocal.h shows they stay exact). The pairs of a
// block end at its last index, so they start at PairStart(first, last): at
// first when first..last has an even number of words, otherwise one word lower.
// That word is outside the block and is never read or written; it counts as
// zero, as the term words below first are. The digits of the first pair are
// then below 10000 (the quotient of a digit below 10000 with no remainder
// carried in), in the term and in every quotient alike.

inline std::int32_t PairStart(std::int32_t first, std::int32_t last) {
  return first - ((last - first + 1) % 2);
}

// The number of pairs of the block.
inline std::int64_t PairCount(std::int32_t first, std::int32_t last) {
  return (std::int64_t{last} - PairStart(first, last) + 1) / 2;
}

// The term pair starting at word k, as a base-10^8 digit.
inline double ReadPair(ConstFixedDecimal words, std::int64_t k,
                       std::int32_t first) {
  const Word high = k >= first ? words[k] : 0;
  return static_cast<double>(high * kWordBase + words[k + 1]);
}

// Stores a finished term digit at words k, k + 1 and adds sign times the
// gathered signed quotient digits (acc, |acc| < H * 10^8) to the sum there,
// unnormalised: the high word takes acc / 10000 truncated, the low word the
// rest, so the sum changes by exactly sign * acc units of word k + 1. Below
// first (the first pair of an odd range) everything goes to word k + 1.
inline void WritePair(FixedDecimal term, FixedDecimal sum, std::int64_t k,
                      std::int32_t first, double termDigit, double acc,
                      Word sign) {
  const auto digit = static_cast<std::int32_t>(termDigit);
  const auto gathered = static_cast<std::int64_t>(acc);
  if (k < first) {
    term[k + 1] = digit;
    sum[k + 1] += sign * static_cast<Word>(gathered);
    return;
  }
  const std::int32_t high = digit / kWordBase;
  const auto gatheredHigh = static_cast<Word>(gathered / kWordBase);
  term[k] = high;
  term[k + 1] = digit - high * kWordBase;
  const auto gatheredLow =
      static_cast<Word>(gathered - std::int64_t{gatheredHigh} * kWordBase);
  sum[k] += sign * gatheredHigh;
  sum[k + 1] += sign * gatheredLow;
}

// Every implementation this CPU can run, best first: one for each Highway
// target compiled that the CPU supports, then the portable one
// (engine/machin/kernel/wavefront_simd.cpp). Allocates nothing.
std::span<const Implementation> Implementations();

// The implementation Highway's dynamic dispatch chooses for this CPU, the
// first of Implementations().
const Implementation& BestImplementation();

// The portable implementation, plain C++ for any CPU
// (engine/machin/kernel/wavefront_portable.cpp).
const Implementation& PortableImplementation();

}  // namespace dorvane::kernel
