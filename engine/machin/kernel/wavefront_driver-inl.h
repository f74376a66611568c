// The block driver shared by the kernel implementations: it feeds the term
// pairs of a block into a wavefront one time step at a time, writes back the
// finished pairs, and reports where the term's first nonzero word went.
//
// A wavefront (engine/machin/kernel/wavefront_portable.cpp and
// engine/machin/kernel/wavefront_simd.cpp) provides:
//   kHalfSteps   H, the half-steps of one block;
//   kDelay       the time steps from feeding a pair to getting it back
//                finished: Step at time t returns pair t - kDelay;
//   Wavefront(block, neverKey);
//   Step<kTrack>(input, time, term, acc)
//                one time step: input is pair t (zero past the end); term and
//                acc receive the finished term digit and the gathered signed
//                quotients of pair t - kDelay (when t >= kDelay). When
//                tracking, each half-step keeps the least key 2t + (digit <
//                10000) of a nonzero term digit it produced, neverKey if none;
//   FirstKeys(keys)
//                those keys, in half-step order.
// Half-step h works on pair t - h at time t, so a key gives the index of the
// first nonzero word: start + key - 2h.
//
// When blocks share a pass between threads, the driver waits before reading
// a term pair until the block ahead has passed it, raises the block's own
// progress as it writes pairs (and leaves the block there when the pass has
// stopped), and publishes the first nonzero indices as
// soon as the tracking head is over. It may run one segment of a block,
// taking the wavefront over from the segment before and leaving it for the
// next (see Block in engine/machin/kernel/wavefront.h).
//
// The driver is compiled once per instruction set with its wavefront, hence
// Highway's per-target include guard rather than #pragma once.
#if defined(DORVANE_ENGINE_KERNEL_WAVEFRONT_DRIVER_INL_H_) == \
    defined(HWY_TARGET_TOGGLE)
#ifdef DORVANE_ENGINE_KERNEL_WAVEFRONT_DRIVER_INL_H_
#undef DORVANE_ENGINE_KERNEL_WAVEFRONT_DRIVER_INL_H_
#else
#define DORVANE_ENGINE_KERNEL_WAVEFRONT_DRIVER_INL_H_
#endif

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/machin/kernel/wavefront.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dorvane::kernel {
namespace HWY_NAMESPACE {

// Waits until the block ahead (if any) has passed word: every word up to
// it is final. seen caches what ahead said last. The time spent waiting is
// added to *waited, when given. Throws PassStopped when the pass stops.
HWY_INLINE void WaitPast(const Block& b, std::int64_t word,
                         std::int64_t& seen) {
  if (b.ahead == nullptr || word < seen) return;
  seen = b.ahead->Read();
  if (word < seen) return;
  const auto start = std::chrono::steady_clock::now();
  seen = b.ahead->WaitAtLeast(word + 1, *b.stop);
  if (b.waited != nullptr) {
    *b.waited += std::chrono::steady_clock::now() - start;
  }
}

// The pairs written between two raises of a block's progress.
constexpr std::int64_t kPairsPerProgress = 32;

template <class Wavefront>
HWY_INLINE void RunWavefront(const Block& b) {
  constexpr std::int64_t H = Wavefront::kHalfSteps;
  constexpr std::int64_t kDelay = Wavefront::kDelay;
  static_assert(H % 2 == 0 && H <= kMaxHalfStepsPerBlock);
  static_assert(std::is_trivially_copyable_v<Wavefront> &&
                sizeof(Wavefront) <= kWavefrontStateBytes &&
                alignof(Wavefront) <= kWavefrontStateAlignment);
  assert(b.first >= 0 && b.first + 2 * H < b.last);
  assert(b.squaredDivisor <= kMaxPlainDivisor);
  assert(b.denominator + 2 * (H - 1) <= kMaxKernelDivisor);
  assert(b.corrected || b.denominator + 2 * (H - 1) <= kMaxPlainDivisor);
  const std::int32_t first = b.first;
  const std::int32_t start = PairStart(first, b.last);
  const std::int64_t pairs = PairCount(first, b.last);
  const std::int64_t total = pairs + kDelay;  // time steps
  // Half-step h reaches pair h (words up to first + 2h) at time 2h:
  // tracking the first 2H + 2 time steps finds every first nonzero index the
  // skip can use. A half-step that saw none reports start + 2 (head - h),
  // above first + 2h.
  const std::int64_t head = std::min<std::int64_t>(total, 2 * H + 2);
  // This call's time steps: pair t is fed in at time t.
  const std::int64_t begin = b.segmentBegin;
  const std::int64_t end = b.segmentEnd == kToTheEnd
                               ? total
                               : std::min<std::int64_t>(b.segmentEnd, total);
  assert(begin == 0 ? end >= head : begin >= head && b.state != nullptr);
  assert(end == total || b.state != nullptr);
  // A new wavefront, or the one the segment before left; it works in a
  // local copy, which the compiler keeps in registers.
  Wavefront w(b, static_cast<double>(2 * head));
  if (begin > 0) std::memcpy(static_cast<void*>(&w), b.state, sizeof w);
  const Word sign = b.firstAdded ? 1 : -1;
  const FixedDecimal term = b.term;
  const FixedDecimal sum = b.sum;
  std::int64_t seen = 0;  // the block ahead's progress, as last read
  // Pair t starts at word start + 2t.
  const auto read = [&](std::int64_t t) {
    WaitPast(b, start + 2 * t + 1, seen);
    return ReadPair(term, start + 2 * t, first);
  };
  const auto write = [&](std::int64_t pair, double outTerm, double outAcc) {
    WritePair(term, sum, start + 2 * pair, first, outTerm, outAcc, sign);
    if (b.progress != nullptr && pair % kPairsPerProgress == 0) {
      b.progress->Raise(start + 2 * pair);
      b.stop->Check();
    }
  };

  double outTerm, outAcc;
  std::int64_t t = begin;
  if (t < head) {
    for (; t < head; ++t) {
      const double input = t < pairs ? read(t) : 0.0;
      w.template Step<true>(input, static_cast<double>(t), outTerm, outAcc);
      if (t >= kDelay) write(t - kDelay, outTerm, outAcc);
    }
    double keys[H];
    w.FirstKeys(keys);
    for (std::int64_t h = 0; h < H; ++h) {
      b.firstNonZero[h] = static_cast<std::int32_t>(
          start + static_cast<std::int64_t>(keys[h]) - 2 * h);
    }
  }
  // From here on t >= head >= kDelay.
  for (const std::int64_t feedEnd = std::min(pairs, end); t < feedEnd; ++t) {
    w.template Step<false>(read(t), 0.0, outTerm, outAcc);
    write(t - kDelay, outTerm, outAcc);
  }
  for (; t < end; ++t) {
    w.template Step<false>(0.0, 0.0, outTerm, outAcc);
    write(t - kDelay, outTerm, outAcc);
  }
  if (end < total) {
    std::memcpy(b.state, static_cast<const void*>(&w), sizeof w);
    // The pairs before end - kDelay are written.
    if (b.progress != nullptr) b.progress->Raise(start + 2 * (end - kDelay));
  } else if (b.progress != nullptr) {
    b.progress->Raise(kBlockDone);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace dorvane::kernel
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
