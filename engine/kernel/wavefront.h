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
// The caller (engine/kernel/pass.cpp) only starts a block at an iteration
// boundary (an even number of half-steps done) and only when
// first + 2 H < last, so that no end test of the pass can fire inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/fixed_decimal.h"

namespace dorvane::kernel {

// No implementation runs more half-steps per block than this; the caller
// sizes its stack buffers with it.
inline constexpr std::int32_t kMaxHalfStepsPerBlock = 64;

struct Block {
  // Words first..last of term are divided H times by squaredDivisor, in
  // place. No word outside first..last is read or written.
  FixedDecimal term;
  // Words first..last of sum receive the signed quotients of the H
  // half-steps, unnormalised: each word changes by at most H * 9999 and may
  // leave 0..9999. The caller normalises before anything else reads it.
  FixedDecimal sum;
  std::int32_t first;
  std::int32_t last;
  std::int32_t squaredDivisor;
  // The odd denominator of the block's first half-step; half-step h uses
  // denominator + 2 h. All of them are at most kMaxDivisor.
  std::int32_t denominator;
  // Whether the block's first half-step adds (then the odd ones subtract),
  // or the other way round.
  bool firstAdded;
  // Out, H entries: firstNonZero[h] is the index of the first nonzero word
  // of the term after half-step h, exactly when that index is at most
  // first + 2 h; otherwise some value above first + 2 h. That is all the
  // leading-zero skip needs, as f can gain at most 2 words per half-step.
  std::int32_t* firstNonZero;
};

using BlockFunction = void (*)(const Block& block);

// Divides each value (0 <= value <= 10000 divisor - 1) by divisor with the
// same reciprocal arithmetic as the implementation's block; for tests.
using QuotientFunction = void (*)(std::int32_t divisor,
                                  const std::int32_t* values,
                                  std::int32_t* quotients, std::size_t count);

struct Implementation {
  std::string_view name;
  std::int32_t halfStepsPerBlock;
  BlockFunction runBlock;
  QuotientFunction divide;
};

// The SIMD implementations compiled in and supported by this CPU, best
// first (engine/kernel/wavefront_simd.cpp).
const std::vector<Implementation>& SimdImplementations();

// The portable implementation, plain C++ for any CPU
// (engine/kernel/wavefront_portable.cpp).
const Implementation& PortableImplementation();

}  // namespace dorvane::kernel
