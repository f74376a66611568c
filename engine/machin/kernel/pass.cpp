// A pass on a block kernel: blocks of H half-steps while the first index is
// far from the end, then the straight half-steps to the end.
//
// Why the results are those of the straight pass, word for word:
// - Term: each block divides the term H times over first..last; see
//   engine/machin/kernel/wavefront.h for why the wider range changes nothing.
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
// past it. With N threads, each block is cut into N segments of about equal
// length, and thread i runs segment i of every block, in block order: it
// takes the block's wavefront over from thread i - 1 when that one has
// finished segment i - 1, and hands it on to thread i + 1. A segment reads a
// term word only once the block before has passed it (its progress counter,
// release when raised, acquire when read), so no two threads touch one word
// at once and every word sees the blocks in their order; the results are
// those of one thread, word for word. Each thread keeps working on its own
// part of the arrays, which stays in its core's cache. Thread 0 runs the
// first segment, which holds the block's head, and so plans every block;
// a normalisation of the sum waits until the block before has finished.
// Blocks too short to share run whole on thread 0. The slots that carry a
// block's plan and wavefront between threads are reused round robin, once
// every thread is done with the block that held them and with the block
// after it, which read its progress.
//
// What each thread reads and writes. Thread i, in its segment of block j:
// reads the pass's parameters, the slot's plan and cuts (written by thread
// 0 before it raised `planned` to j) and the term words of its pairs once
// block j - 1 has passed them; writes the term and sum words of the pairs
// its segment brings out of the wavefront, no other thread's, and the
// wavefront state it hands on (read by thread i + 1 only after `turn`
// reaches i + 1); raises the slot's progress, turn and released counters;
// stores its own entry of the speeds (the others only read them, relaxed:
// a stale speed moves a cut, never a word). Thread 0 also writes each
// slot's plan, cuts and first nonzero indices, only once every thread has
// released the slot, and normalises the sum only once the block before has
// finished. The arrays outside first..last, the pass's parameters and the
// implementation are read only.
//
// Failures. Any thread's exception stops the pass: the first is kept, the
// threads that wait are woken, and every thread leaves its block at its
// next wait or raise of progress (engine/machin/kernel/wait.h). The pass
// returns once all of them have ended, and throws the failure kept. A stop
// request (PassOptions::stop) is such a failure: thread 0 looks at it before
// every block and throws Stopped.
#include "engine/machin/kernel/pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/machin/kernel/wait.h"
#include "engine/machin/kernel/wavefront.h"
#include "engine/stop.h"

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

// What the threads share about one block.
struct Slot {
  alignas(kWavefrontStateAlignment) std::byte state[kWavefrontStateBytes];
  Plan plan;
  std::array<std::int32_t, kMaxHalfStepsPerBlock> firstNonZero{};
  // Words below it are final (see Block::progress).
  Signal progress;
  // The number of the block planned here.
  Signal planned{-1};
  // The segment whose turn it is.
  Signal turn;
  // The threads done with the block; the slot is free when all are.
  Signal released;
  // Where each thread's segment of the block starts, in pairs, and
  // kToTheEnd for a thread with none; threads + 1 entries.
  std::vector<std::int64_t> segmentStarts;
};

struct PassRun {
  const Implementation& impl;
  SeriesArrays& arrays;
  const PassParameters& pass;
  std::int32_t halfStepsBetweenNormalising;
  std::int32_t correctedAbove;
  std::int64_t minSegmentPairs;
  std::int32_t threads;
  Slot* slots;
  std::int64_t slotCount;
  PassStop* stop;
  // Each thread's speed, in pairs a second of its own segments, not counting
  // its waits: the segments are cut in proportion, so that a core that the
  // machine gives less time gets less work instead of holding up the rest.
  std::atomic<double>* speeds;
};

// Cuts a block of `pairs` pairs into the threads' segments, in proportion
// to their speeds, each at least run.minSegmentPairs long; or gives it whole
// to thread 0 when it is too short for that.
void CutSegments(const PassRun& run, std::int64_t pairs,
                 std::vector<std::int64_t>& starts) {
  const std::int32_t n = run.threads;
  starts.assign(static_cast<std::size_t>(n) + 1, kToTheEnd);
  starts[0] = 0;
  const std::int64_t least = run.minSegmentPairs;
  if (n == 1 || pairs < n * least) return;
  // Until every thread's speed is known, they count as equal.
  std::vector<double> speeds(static_cast<std::size_t>(n));
  bool known = true;
  for (std::int32_t i = 0; i < n; ++i) {
    speeds[i] = run.speeds[i].load(std::memory_order_relaxed);
    known = known && speeds[i] > 0.0;
  }
  if (!known) speeds.assign(speeds.size(), 1.0);
  double total = 0.0;
  for (const double speed : speeds) total += speed;
  double share = 0.0;
  for (std::int32_t i = 1; i < n; ++i) {
    share += speeds[i - 1] / total;
    const auto cut =
        static_cast<std::int64_t>(static_cast<double>(pairs) * share);
    starts[i] = std::clamp(cut, starts[i - 1] + least, pairs - (n - i) * least);
  }
}

// Runs one segment of block `number` (pairs begin..end - 1 of its own,
// end = kToTheEnd for the last) and, when the pass is shared, adds what it
// shows of this thread's speed.
void RunTimedSegment(const PassRun& run, std::int64_t number,
                     std::int32_t thread, std::int64_t begin, std::int64_t end,
                     std::int64_t pairs);

bool BlockFits(const Implementation& impl, const PassParameters& pass,
               std::int32_t last, const PassState& state) {
  const std::int32_t h = impl.halfStepsPerBlock;
  return pass.squaredDivisor <= kMaxPlainDivisor &&
         state.first + 2 * h < last &&
         state.denominator <= kMaxKernelDivisor - 2 * (h - 1);
}

// The threads that run a pass, of those asked for: as many as the first
// block, the longest, can give a segment each, so that every thread started
// has work; one when no block runs.
std::int32_t ThreadsToRun(const Implementation& impl,
                          const PassParameters& pass, std::int32_t last,
                          std::int32_t asked, std::int64_t minSegmentPairs) {
  if (asked <= 1 || !BlockFits(impl, pass, last, PassState{})) return 1;
  const std::int64_t most = PairCount(0, last) / minSegmentPairs;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(most, 1, asked));
}

// Stops the pass with error as its failure (unless another thread's came
// first) and wakes every thread that waits.
void Stop(const PassRun& run, std::exception_ptr error) noexcept {
  run.stop->Fail(std::move(error));
  for (std::int64_t i = 0; i < run.slotCount; ++i) {
    const Slot& slot = run.slots[i];
    for (const Signal* signal :
         {&slot.progress, &slot.planned, &slot.turn, &slot.released}) {
      signal->Wake();
    }
  }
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

// Runs one segment of block `number`, planned in its slot.
void RunSegment(const PassRun& run, std::int64_t number, std::int64_t begin,
                std::int64_t end, std::chrono::steady_clock::duration* waited) {
  Slot& slot = run.slots[number % run.slotCount];
  const bool shared = run.threads > 1;
  const Slot* before =
      number > 0 ? &run.slots[(number - 1) % run.slotCount] : nullptr;
  const Plan& plan = slot.plan;
  const std::int32_t h = run.impl.halfStepsPerBlock;
  Block block{};
  block.term = run.arrays.term;
  block.sum = run.arrays.sum;
  block.first = plan.state.first;
  block.last = run.arrays.last;
  block.squaredDivisor = run.pass.squaredDivisor;
  block.denominator = plan.state.denominator;
  block.corrected = plan.state.denominator + 2 * (h - 1) > run.correctedAbove;
  block.firstAdded = run.pass.firstTermAdded;
  block.firstNonZero = slot.firstNonZero.data();
  block.ahead = shared && before != nullptr ? &before->progress : nullptr;
  block.progress = shared ? &slot.progress : nullptr;
  block.stop = shared ? run.stop : nullptr;
  block.segmentBegin = begin;
  block.segmentEnd = end;
  block.state = begin == 0 && end == kToTheEnd ? nullptr : slot.state;
  block.waited = waited;
  run.impl.runBlock(block);
}

void RunTimedSegment(const PassRun& run, std::int64_t number,
                     std::int32_t thread, std::int64_t begin, std::int64_t end,
                     std::int64_t pairs) {
  if (run.threads == 1) {
    RunSegment(run, number, begin, end, nullptr);
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration waited{};
  const Clock::time_point start = Clock::now();
  RunSegment(run, number, begin, end, &waited);
  const double busy =
      std::chrono::duration<double>(Clock::now() - start - waited).count();
  const auto done = static_cast<double>(std::min(end, pairs) - begin);
  if (busy <= 0.0 || done < static_cast<double>(run.minSegmentPairs)) return;
  // A running mean that follows a core whose share of the machine changes.
  std::atomic<double>& speed = run.speeds[thread];
  const double old = speed.load(std::memory_order_relaxed);
  const double now = done / busy;
  speed.store(old == 0.0 ? now : 0.75 * old + 0.25 * now,
              std::memory_order_relaxed);
}

// Thread 0: plans every block and runs its first segment (all of it when it
// is not shared). Returns the plan at which the blocks ended. Throws
// Stopped before a block when options.stop asks for it; the pass then stops
// as on any thread's failure.
Plan Lead(const PassRun& run, const PassOptions& options) {
  const std::int32_t h = run.impl.halfStepsPerBlock;
  const std::int32_t last = run.arrays.last;
  Plan previous;
  for (std::int64_t number = 0;; ++number) {
    ThrowIfStopped(options.stop);
    Slot& slot = run.slots[number % run.slotCount];
    Plan plan;
    if (number == 0) {
      plan.state.first = 0;
    } else {
      // This thread ran the head of the block before.
      const Slot& before = run.slots[(number - 1) % run.slotCount];
      plan = Next(run, previous, before.firstNonZero.data());
    }
    plan.number = number;
    plan.runsBlock = BlockFits(run.impl, run.pass, last, plan.state);
    if (plan.runsBlock && plan.pending + h > run.halfStepsBetweenNormalising) {
      // Every block before has finished once the one just before has.
      if (number > 0 && run.threads > 1) {
        run.slots[(number - 1) % run.slotCount].progress.WaitAtLeast(kBlockDone,
                                                                     *run.stop);
      }
      Normalise(run.arrays.sum, plan.pendingFirst, last);
      ++plan.normalisations;
      plan.pending = 0;
    }
    if (plan.runsBlock && plan.pending == 0) {
      plan.pendingFirst = plan.state.first;
    }
    // The slot is free once every thread is done with its last block and
    // with the block after that, which reads its progress.
    if (number + 1 >= run.slotCount) {
      run.slots[(number + 1) % run.slotCount].released.WaitAtLeast(run.threads,
                                                                   *run.stop);
    }
    slot.plan = plan;
    if (plan.runsBlock && run.threads > 1) {
      CutSegments(run, PairCount(plan.state.first, last), slot.segmentStarts);
    }
    slot.turn.Reset(0);
    slot.released.Reset(0);
    slot.progress.Reset(plan.state.first - 1);
    slot.planned.Raise(number);
    if (!plan.runsBlock) return plan;
    if (options.progress) options.progress(plan.state.halfSteps);
    const std::int64_t pairs = PairCount(plan.state.first, last);
    const std::int64_t end =
        run.threads == 1 ? kToTheEnd : slot.segmentStarts[1];
    RunTimedSegment(run, number, 0, 0, end, pairs);
    slot.turn.Raise(1);
    slot.released.Increment();
    previous = plan;
  }
}

// Thread `segment` (1 and up): runs that segment of every block.
void Follow(const PassRun& run, std::int32_t segment) {
  for (std::int64_t number = 0;; ++number) {
    Slot& slot = run.slots[number % run.slotCount];
    slot.planned.WaitAtLeast(number, *run.stop);
    if (slot.plan.runsBlock) {
      const std::int64_t pairs =
          PairCount(slot.plan.state.first, run.arrays.last);
      const std::int64_t begin = slot.segmentStarts[segment];
      if (begin != kToTheEnd) {
        slot.turn.WaitAtLeast(segment, *run.stop);
        RunTimedSegment(run, number, segment, begin,
                        slot.segmentStarts[segment + 1], pairs);
        slot.turn.Raise(segment + 1);
      }
    }
    const bool ended = !slot.plan.runsBlock;
    slot.released.Increment();
    if (ended) return;
  }
}

// A thread of the pass other than the calling one.
void RunFollower(const PassRun& run, std::int32_t segment) noexcept {
  try {
    Follow(run, segment);
  } catch (const PassStopped&) {
    // Another thread failed; the pass throws its failure.
  } catch (...) {
    Stop(run, std::current_exception());
  }
}

// Starts the thread of that segment. A thread the system cannot start is
// a failure of the pass that says so.
void StartFollower(std::vector<std::jthread>& followers, const PassRun& run,
                   std::int32_t segment) {
  try {
    followers.emplace_back([&run, segment] { RunFollower(run, segment); });
  } catch (const std::system_error& error) {
    // The words of the other front ends' refusals.
    throw std::system_error(error.code(),
                            "cannot start a thread of the computation");
  }
}

void RunPass(const Implementation& impl, SeriesArrays& arrays,
             const PassParameters& pass, PassTrace* trace, BlockReport* report,
             std::int32_t halfStepsBetweenNormalising,
             const PassOptions& options, std::int32_t correctedAbove,
             std::int64_t minSegmentPairs) {
  const std::int32_t h = impl.halfStepsPerBlock;
  assert(halfStepsBetweenNormalising >= h &&
         halfStepsBetweenNormalising <= kMaxHalfStepsBetweenNormalising);
  assert(minSegmentPairs >= kHeadPairs && minSegmentPairs <= kMinSegmentPairs);
  assert(options.threads >= 1);
  SetUpPass(arrays, pass.startValue);
  const std::int32_t threads =
      ThreadsToRun(impl, pass, arrays.last, options.threads, minSegmentPairs);
  // Enough slots that thread 0, which can run at most about `threads`
  // blocks ahead of the last thread, never waits for one.
  const std::int64_t slotCount = threads == 1 ? 2 : 2 * threads + 2;
  // One thread takes its slots from the stack; more take them from the heap,
  // with the threads.
  std::array<Slot, 2> twoSlots;
  std::unique_ptr<Slot[]> manySlots;
  Slot* slots = twoSlots.data();
  if (threads > 1) {
    manySlots = std::make_unique<Slot[]>(static_cast<std::size_t>(slotCount));
    slots = manySlots.get();
  }
  // One thread allocates nothing: it needs neither the cuts nor the speeds.
  std::unique_ptr<std::atomic<double>[]> speeds;
  if (threads > 1) {
    for (std::int64_t i = 0; i < slotCount; ++i) {
      slots[i].segmentStarts.assign(static_cast<std::size_t>(threads) + 1,
                                    kToTheEnd);
    }
    // Unknown speeds (0) count as equal until measured.
    speeds = std::make_unique<std::atomic<double>[]>(
        static_cast<std::size_t>(threads));
    for (std::int32_t i = 0; i < threads; ++i) speeds[i].store(0.0);
  }
  PassStop stop;
  const PassRun run{
      impl,           arrays,          pass,        halfStepsBetweenNormalising,
      correctedAbove, minSegmentPairs, threads,     slots,
      slotCount,      &stop,           speeds.get()};
  Plan end;
  {
    std::vector<std::jthread> followers;
    try {
      followers.reserve(static_cast<std::size_t>(threads) - 1);
      for (std::int32_t segment = 1; segment < threads; ++segment) {
        StartFollower(followers, run, segment);
      }
      end = Lead(run, options);
    } catch (const PassStopped&) {
      // Another thread failed.
    } catch (...) {
      Stop(run, std::current_exception());
    }
  }  // every thread has ended here
  stop.RethrowFailure();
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
    *trace = {state.halfSteps, state.denominator - 2, state.first, impl.name,
              threads};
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
  for (const Implementation& impl : Implementations()) {
    if (impl.name == name) return &impl;
  }
  return nullptr;
}

void RunKernelPass(std::string_view kernel, SeriesArrays& arrays,
                   const PassParameters& pass, PassTrace* trace,
                   BlockReport* report,
                   std::int32_t halfStepsBetweenNormalising,
                   const PassOptions& options, std::int32_t correctedAbove,
                   std::int64_t minSegmentPairs) {
  RunPass(KernelNamed(kernel), arrays, pass, trace, report,
          halfStepsBetweenNormalising, options, correctedAbove,
          minSegmentPairs);
}

QuotientFunction KernelDivision(std::string_view kernel) {
  return KernelNamed(kernel).divide;
}

}  // namespace dorvane::kernel
