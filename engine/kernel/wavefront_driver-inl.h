// The block driver shared by the kernel implementations: it feeds the term
// pairs of a block into a wavefront one time step at a time, writes back the
// finished pairs, and reports where the term's first nonzero word went.
//
// A wavefront (engine/kernel/wavefront_portable.cpp and
// engine/kernel/wavefront_simd.cpp) provides:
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
// progress as it writes pairs, and publishes the first nonzero indices as
// soon as the tracking head is over (see Block in engine/kernel/wavefront.h).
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
#include <cstdint>
#include <thread>

#include "engine/kernel/wavefront.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace dorvane::kernel {
namespace HWY_NAMESPACE {

// Waits until the block ahead (if any) has passed word: every word up to
// it is final. seen caches what ahead said last.
HWY_INLINE void WaitPast(const std::atomic<std::int32_t>* ahead,
                         std::int64_t word, std::int32_t& seen) {
  if (ahead == nullptr || word < seen) return;
  for (int spins = 0;; ++spins) {
    seen = ahead->load(std::memory_order_acquire);
    if (word < seen) return;
    if (spins >= 64) std::this_thread::yield();
  }
}

// The pairs written between two raises of a block's progress.
constexpr std::int64_t kPairsPerProgress = 32;

template <class Wavefront>
HWY_INLINE void RunWavefront(const Block& b) {
  constexpr std::int64_t H = Wavefront::kHalfSteps;
  constexpr std::int64_t kDelay = Wavefront::kDelay;
  static_assert(H % 2 == 0 && H <= kMaxHalfStepsPerBlock);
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
  Wavefront w(b, static_cast<double>(2 * head));
  const Word sign = b.firstAdded ? 1 : -1;
  const FixedDecimal term = b.term;
  const FixedDecimal sum = b.sum;
  std::int32_t seen = 0;  // the block ahead's progress, as last read
  // Pair t starts at word start + 2t.
  const auto read = [&](std::int64_t t) {
    WaitPast(b.ahead, start + 2 * t + 1, seen);
    return ReadPair(term, start + 2 * t, first);
  };
  const auto write = [&](std::int64_t pair, double outTerm, double outAcc) {
    WritePair(term, sum, start + 2 * pair, first, outTerm, outAcc, sign);
    if (b.progress != nullptr && pair % kPairsPerProgress == 0) {
      b.progress->store(static_cast<std::int32_t>(start + 2 * pair),
                        std::memory_order_release);
    }
  };

  double outTerm, outAcc;
  std::int64_t t = 0;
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
  if (b.headDone != nullptr) {
    b.headDone->store(b.headSequence, std::memory_order_release);
  }
  // From here on t >= head >= kDelay.
  for (; t < pairs; ++t) {
    w.template Step<false>(read(t), 0.0, outTerm, outAcc);
    write(t - kDelay, outTerm, outAcc);
  }
  for (; t < total; ++t) {
    w.template Step<false>(0.0, 0.0, outTerm, outAcc);
    write(t - kDelay, outTerm, outAcc);
  }
  if (b.progress != nullptr) {
    b.progress->store(kBlockDone, std::memory_order_release);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace dorvane::kernel
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
