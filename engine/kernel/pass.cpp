// A pass on a block kernel: blocks of H half-steps while the first index is
// far from the end, then the straight half-steps to the end.
//
// Why the results are those of the straight pass, word for word:
// - Term: each block divides the term H times over first..last; see
//   engine/kernel/wavefront.h for why the wider range changes nothing.
// - Sum: no addition or subtraction of a pass ever leaves a carry or borrow
//   past its first word, so after any number of half-steps the sum, read as
//   one integer, is the old sum plus the signed quotients, and its normal
//   form is unique. The blocks add the signed quotients into the words
//   unnormalised; Normalise restores the normal form before the straight
//   half-steps read the sum, and before the pass returns.
// - First index: given that the words below f are zero, the skip's two tests
//   set f to min(f + 2, z, last + 1), z being the first nonzero word of the
//   term after the half-step. The block reports z where it matters, and the
//   replay below follows f through the block exactly.
// - End test: a block starts at an iteration boundary (H is even) and only
//   when f + 2 H < last; since f gains at most 2 words per half-step, f < last
//   at every end test within the block, so the straight pass would not have
//   stopped there either. FinishPassStraight then runs the rest of the pass
//   with the skip and the end test themselves.
#include "engine/kernel/pass.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>
#include <string>

#include "engine/kernel/wavefront.h"

namespace dorvane::kernel {

namespace {

// Signed carry propagation from word last down to word first. No carry is
// left out of word first (see above).
void Normalise(FixedDecimal sum, std::int32_t first, std::int32_t last) {
  Word carry = 0;
  for (std::int32_t k = last; k >= first; --k) {
    const Word w = sum[k] + carry;
    // floor(w / 10000) for a w of either sign.
    carry = w >= 0 ? w / kWordBase : -((kWordBase - 1 - w) / kWordBase);
    sum[k] = w - carry * kWordBase;
  }
  assert(carry == 0);
}

void RunPass(const Implementation& impl, SeriesArrays& arrays,
             const PassParameters& pass, PassTrace* trace, BlockReport* report,
             std::int32_t halfStepsBetweenNormalising) {
  const std::int32_t h = impl.halfStepsPerBlock;
  assert(halfStepsBetweenNormalising >= h &&
         halfStepsBetweenNormalising <= kMaxHalfStepsBetweenNormalising);
  SetUpPass(arrays, pass.startValue);
  PassState state;
  const std::int32_t last = arrays.last;
  std::array<std::int32_t, kMaxHalfStepsPerBlock> firstNonZero{};
  // Words first..last of the sum are unnormalised while pending > 0.
  std::int32_t pendingFirst = 0;
  std::int32_t pending = 0;
  BlockReport blocks;
  blocks.halfStepsPerBlock = h;
  while (pass.squaredDivisor <= kMaxDivisor && state.first + 2 * h < last &&
         state.denominator <= kMaxDivisor - 2 * (h - 1)) {
    if (pending + h > halfStepsBetweenNormalising) {
      Normalise(arrays.sum, pendingFirst, last);
      ++blocks.normalisationsBetweenBlocks;
      pending = 0;
    }
    if (pending == 0) pendingFirst = state.first;
    blocks.lastBlockFirst = state.first;
    ++blocks.blocks;
    impl.runBlock({arrays.term, arrays.sum, state.first, last,
                   pass.squaredDivisor, state.denominator, pass.firstTermAdded,
                   firstNonZero.data()});
    pending += h;
    std::int32_t f = state.first;
    for (std::int32_t j = 0; j < h; ++j) {
      f = std::min({f + 2, firstNonZero[j], last + 1});
    }
    state.first = f;
    state.denominator += 2 * h;
    state.halfSteps += h;
  }
  if (pending > 0) Normalise(arrays.sum, pendingFirst, last);
  blocks.firstAfterBlocks = state.first;
  if (report != nullptr) *report = blocks;
  FinishPassStraight(arrays, pass.squaredDivisor, pass.firstTermAdded, state);
  if (trace != nullptr) {
    *trace = {state.halfSteps, state.denominator - 2, state.first, impl.name};
  }
}

const Implementation& KernelNamed(std::string_view name) {
  const Implementation* impl = FindKernel(name);
  if (impl == nullptr) {
    throw std::invalid_argument("unknown or unsupported kernel: " +
                                std::string(name));
  }
  return *impl;
}

}  // namespace

const Implementation* FindKernel(std::string_view name) {
  for (const Implementation& impl : SimdImplementations()) {
    if (impl.name == name) return &impl;
  }
  const Implementation& portable = PortableImplementation();
  return portable.name == name ? &portable : nullptr;
}

void RunKernelPass(std::string_view kernel, SeriesArrays& arrays,
                   const PassParameters& pass, PassTrace* trace,
                   BlockReport* report,
                   std::int32_t halfStepsBetweenNormalising) {
  RunPass(KernelNamed(kernel), arrays, pass, trace, report,
          halfStepsBetweenNormalising);
}

QuotientFunction KernelDivision(std::string_view kernel) {
  return KernelNamed(kernel).divide;
}

}  // namespace dorvane::kernel
