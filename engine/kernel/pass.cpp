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
#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/kernel.h"
#include "engine/kernel/pass.h"
#include "engine/kernel/wavefront.h"

namespace dorvane {

namespace {

using kernel::Implementation;

// Signed carry propagation from word last down to word first, and further
// down if a carry were left (it never is: see above).
void Normalise(FixedDecimal sum, std::int32_t first, std::int32_t last) {
  Word carry = 0;
  std::int32_t k = last;
  for (; k >= first; --k) {
    const Word w = sum[k] + carry;
    // floor(w / 10000) for a w of either sign.
    carry = w >= 0 ? w / kWordBase : -((kWordBase - 1 - w) / kWordBase);
    sum[k] = w - carry * kWordBase;
  }
  for (; carry != 0 && k >= 0; --k) {
    const Word w = sum[k] + carry;
    carry = w >= 0 ? w / kWordBase : -((kWordBase - 1 - w) / kWordBase);
    sum[k] = w - carry * kWordBase;
  }
}

// Words of the sum may gather the quotients of this many half-steps before
// they are normalised: each adds less than 10000 in magnitude, and
// 9999 + 150000 * 10000 + 9999 (a carry) stays well below 2^31.
constexpr std::int32_t kHalfStepsBetweenNormalising = 150000;

void RunPass(const Implementation& impl, SeriesArrays& arrays,
             std::int32_t startValue, std::int32_t squaredDivisor,
             bool firstTermAdded, PassTrace* trace,
             kernel::BlockReport* report) {
  SetUpPass(arrays, startValue);
  PassState state;
  const std::int32_t h = impl.halfStepsPerBlock;
  const std::int32_t last = arrays.last;
  std::array<std::int32_t, kernel::kMaxHalfStepsPerBlock> firstNonZero{};
  // Words first..last of the sum are unnormalised while pending > 0.
  std::int32_t pendingFirst = 0;
  std::int32_t pending = 0;
  kernel::BlockReport blocks;
  blocks.halfStepsPerBlock = h;
  while (squaredDivisor <= kMaxDivisor && state.first + 2 * h < last &&
         state.denominator <= kMaxDivisor - 2 * (h - 1)) {
    if (pending + h > kHalfStepsBetweenNormalising) {
      Normalise(arrays.sum, pendingFirst, last);
      pending = 0;
    }
    if (pending == 0) pendingFirst = state.first;
    blocks.lastBlockFirst = state.first;
    ++blocks.blocks;
    impl.runBlock({arrays.term, arrays.sum, state.first, last, squaredDivisor,
                   state.denominator, firstTermAdded, firstNonZero.data()});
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
  FinishPassStraight(arrays, squaredDivisor, firstTermAdded, state);
  if (trace != nullptr) {
    *trace = {state.halfSteps, state.denominator - 2, state.first};
  }
}

const Implementation* FindKernel(std::string_view name) {
  for (const Implementation& impl : kernel::SimdImplementations()) {
    if (impl.name == name) return &impl;
  }
  const Implementation& portable = kernel::PortableImplementation();
  return portable.name == name ? &portable : nullptr;
}

}  // namespace

std::vector<std::string_view> SupportedKernels() {
  std::vector<std::string_view> names;
  for (const Implementation& impl : kernel::SimdImplementations()) {
    names.push_back(impl.name);
  }
  names.push_back(kernel::PortableImplementation().name);
  return names;
}

std::string_view ChooseKernel(const char* requested) {
  if (requested != nullptr) {
    if (const Implementation* impl = FindKernel(requested)) return impl->name;
  }
  const auto simd = kernel::SimdImplementations();
  return simd.empty() ? kernel::PortableImplementation().name
                      : simd.front().name;
}

std::string_view ActiveKernelName() {
  static const std::string_view active =
      ChooseKernel(std::getenv("DORVANE_KERNEL"));
  return active;
}

void ArctanPassWithKernel(std::string_view kernel, SeriesArrays& arrays,
                          std::int32_t startValue, std::int32_t squaredDivisor,
                          bool firstTermAdded, PassTrace* trace) {
  kernel::RunKernelPass(kernel, arrays, startValue, squaredDivisor,
                        firstTermAdded, trace, nullptr);
}

namespace kernel {

void RunKernelPass(std::string_view kernel, SeriesArrays& arrays,
                   std::int32_t startValue, std::int32_t squaredDivisor,
                   bool firstTermAdded, PassTrace* trace, BlockReport* report) {
  const Implementation* impl = FindKernel(kernel);
  if (impl == nullptr) {
    throw std::invalid_argument("unknown or unsupported kernel: " +
                                std::string(kernel));
  }
  RunPass(*impl, arrays, startValue, squaredDivisor, firstTermAdded, trace,
          report);
}

QuotientFunction KernelDivision(std::string_view kernel) {
  const Implementation* impl = FindKernel(kernel);
  if (impl == nullptr) {
    throw std::invalid_argument("unknown or unsupported kernel: " +
                                std::string(kernel));
  }
  return impl->divide;
}

}  // namespace kernel

}  // namespace dorvane
