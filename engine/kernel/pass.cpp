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
//   stopped there either. FinishPassWide then runs the rest of the pass
//   with the skip and the end test themselves (the wide divisions give the
//   straight results for every divisor).
//
// Threads. The blocks of a pass are consecutive sweeps over the words from
// first to last, and block j + 1 may work on word k as soon as block j is
// past it. With N threads, thread i runs blocks i, i + N, i + 2N, ...: each
// block chases the one before it through that block's progress counter
// (release when raised, acquire when read), so no two threads touch one
// word at once and every word sees the blocks in their order; the results
// are those of one thread, word for word. A block's first index and
// denominator follow from the block before it as soon as that one has
// published its first nonzero indices, early in its run (its head). A
// normalisation of the sum waits until the block before has finished; the
// blocks after it wait for its plan. The slots that carry this between
// blocks are reused round robin: N + 1 of them, so that a slot is reused
// only when the block that read it last has finished.
#include "engine/kernel/pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// Where a pass stands before block number `number`, and what it owes the
// sum: words pendingFirst..last are unnormalised after `pending` half-steps.
struct Plan {
  std::int64_t number = 0;
  PassState state;
  std::int32_t pending = 0;
  std::int32_t pendingFirst = 0;
  std::int32_t normalisations = 0;
  std::int32_t previousFirst = -1;  // first index of the block before
  bool runsBlock = false;           // false: the blocks end here
};

// What one block hands the next.
struct Slot {
  Plan plan;
  std::array<std::int32_t, kMaxHalfStepsPerBlock> firstNonZero{};
  std::atomic<std::int32_t> progress{0};
  // The number of the block whose firstNonZero (and plan) stand here.
  std::atomic<std::int64_t> headDone{-1};
};

struct PassRun {
  const Implementation& impl;
  SeriesArrays& arrays;
  const PassParameters& pass;
  std::int32_t halfStepsBetweenNormalising;
  std::int32_t correctedAbove;
  std::int32_t threads;
  Slot* slots;  // threads + 1 of them
};

bool BlockFits(const PassRun& run, const PassState& state) {
  const std::int32_t h = run.impl.halfStepsPerBlock;
  return run.pass.squaredDivisor <= kMaxPlainDivisor &&
         state.first + 2 * h < run.arrays.last &&
         state.denominator <= kMaxKernelDivisor - 2 * (h - 1);
}

// The plan of the block after `before`, given its first nonzero indices.
Plan Next(const PassRun& run, const Plan& before,
          const std::int32_t* firstNonZero) {
  const std::int32_t h = run.impl.halfStepsPerBlock;
  Plan next = before;
  ++next.number;
  next.previousFirst = before.state.first;
  std::int32_t f = before.state.first;
  for (std::int32_t j = 0; j < h; ++j) {
    f = std::min({f + 2, firstNonZero[j], run.arrays.last + 1});
  }
  next.state.first = f;
  next.state.denominator += 2 * h;
  next.state.halfSteps += h;
  next.pending += h;
  return next;
}

void WaitFor(const std::atomic<std::int64_t>& value, std::int64_t wanted) {
  for (int spins = 0; value.load(std::memory_order_acquire) != wanted;
       ++spins) {
    if (spins >= 64) std::this_thread::yield();
  }
}

void WaitDone(const std::atomic<std::int32_t>& progress) {
  for (int spins = 0; progress.load(std::memory_order_acquire) != kBlockDone;
       ++spins) {
    if (spins >= 64) std::this_thread::yield();
  }
}

// Runs blocks worker, worker + threads, ... until the blocks end. Returns
// the plan at which they ended (for the thread that found it).
void Worker(const PassRun& run, std::int32_t worker, Plan& end,
            const std::function<void(std::int32_t)>* progress) {
  const std::int32_t h = run.impl.halfStepsPerBlock;
  const std::int64_t slotCount = run.threads + 1;
  const std::int32_t last = run.arrays.last;
  for (std::int64_t number = worker;; number += run.threads) {
    Slot& slot = run.slots[number % slotCount];
    Slot* before = number > 0 ? &run.slots[(number - 1) % slotCount] : nullptr;
    Plan plan;
    if (before == nullptr) {
      plan.state.first = 0;
      plan.runsBlock = true;
    } else {
      WaitFor(before->headDone, number - 1);
      if (!before->plan.runsBlock) {
        // The blocks ended before this one; pass the news on.
        slot.plan = before->plan;
        slot.headDone.store(number, std::memory_order_release);
        return;
      }
      plan = Next(run, before->plan, before->firstNonZero.data());
    }
    plan.number = number;
    plan.runsBlock = BlockFits(run, plan.state);
    if (plan.runsBlock && plan.pending + h > run.halfStepsBetweenNormalising) {
      // Every block before has finished once the one just before has (on
      // one thread, it has).
      if (before != nullptr && run.threads > 1) WaitDone(before->progress);
      Normalise(run.arrays.sum, plan.pendingFirst, last);
      ++plan.normalisations;
      plan.pending = 0;
    }
    if (plan.runsBlock && plan.pending == 0) {
      plan.pendingFirst = plan.state.first;
    }
    if (!plan.runsBlock) {
      end = plan;
      slot.plan = plan;
      slot.headDone.store(number, std::memory_order_release);
      return;
    }
    if (progress != nullptr && *progress) (*progress)(plan.state.halfSteps);
    slot.plan = plan;
    const bool shared = run.threads > 1;
    slot.progress.store(plan.state.first - 1, std::memory_order_relaxed);
    run.impl.runBlock(
        {run.arrays.term, run.arrays.sum, plan.state.first, last,
         run.pass.squaredDivisor, plan.state.denominator,
         plan.state.denominator + 2 * (h - 1) > run.correctedAbove,
         run.pass.firstTermAdded, slot.firstNonZero.data(),
         shared && before != nullptr ? &before->progress : nullptr,
         shared ? &slot.progress : nullptr, &slot.headDone, number});
  }
}

void RunPass(const Implementation& impl, SeriesArrays& arrays,
             const PassParameters& pass, PassTrace* trace, BlockReport* report,
             std::int32_t halfStepsBetweenNormalising,
             const PassOptions& options, std::int32_t correctedAbove) {
  const std::int32_t h = impl.halfStepsPerBlock;
  assert(halfStepsBetweenNormalising >= h &&
         halfStepsBetweenNormalising <= kMaxHalfStepsBetweenNormalising);
  assert(options.threads >= 1);
  SetUpPass(arrays, pass.startValue);
  const std::int32_t threads = std::max(1, options.threads);
  // One thread needs two slots and no allocation; more take them from the
  // heap, with the threads.
  std::array<Slot, 2> twoSlots;
  std::unique_ptr<Slot[]> manySlots;
  Slot* slots = twoSlots.data();
  if (threads > 1) {
    manySlots = std::make_unique<Slot[]>(static_cast<std::size_t>(threads) + 1);
    slots = manySlots.get();
  }
  const PassRun run{impl,           arrays,  pass, halfStepsBetweenNormalising,
                    correctedAbove, threads, slots};
  // The worker that finds the end of the blocks keeps its plan; the others
  // keep a default one (number -1).
  Plan end;
  end.number = -1;
  {
    std::vector<Plan> helperEnds(static_cast<std::size_t>(threads - 1), end);
    std::vector<std::jthread> helpers;
    for (std::int32_t worker = 1; worker < threads; ++worker) {
      helpers.emplace_back([&run, &helperEnds, worker] {
        Worker(run, worker, helperEnds[static_cast<std::size_t>(worker - 1)],
               nullptr);
      });
    }
    Worker(run, 0, end, &options.progress);
    for (std::jthread& helper : helpers) helper.join();
    for (const Plan& p : helperEnds) {
      if (p.number > end.number) end = p;
    }
  }
  PassState state = end.state;
  if (end.pending > 0) Normalise(arrays.sum, end.pendingFirst, arrays.last);
  if (report != nullptr) {
    report->halfStepsPerBlock = h;
    report->blocks = static_cast<std::int32_t>(end.number);
    report->lastBlockFirst = end.previousFirst;
    report->firstAfterBlocks = state.first;
    report->normalisationsBetweenBlocks = end.normalisations;
  }
  FinishPassWide(arrays, pass.squaredDivisor, pass.firstTermAdded, state);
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
                   std::int32_t halfStepsBetweenNormalising,
                   const PassOptions& options, std::int32_t correctedAbove) {
  RunPass(KernelNamed(kernel), arrays, pass, trace, report,
          halfStepsBetweenNormalising, options, correctedAbove);
}

QuotientFunction KernelDivision(std::string_view kernel) {
  return KernelNamed(kernel).divide;
}

}  // namespace dorvane::kernel
