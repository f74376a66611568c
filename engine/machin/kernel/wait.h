// Waiting between the threads of a pass (engine/machin/kernel/pass.cpp).
//
// The threads hand blocks on through counters that only ever rise while
// anyone waits on them: a block's progress, the number of the block planned
// in a slot, the segment whose turn it is, the threads done with a slot. A
// thread that needs a counter to reach a value spins briefly, as the value
// usually comes within microseconds, and then sleeps until the counter
// rises, so that more threads than cores do not take the cores from the
// threads that work.
//
// The sleep is a condition variable's rather than std::atomic::wait's: the
// libstdc++ of GCC 12 without futexes (MinGW-w64, for the Windows build)
// notifies without its mutex there and can lose a wake-up.
//
// A pass stops early when any of its threads fails: the first exception is
// kept for the caller, and every thread that waits, or that comes to a wait
// or to a hand-over later, leaves its work by throwing PassStopped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>

namespace dorvane::kernel {

// Thrown on a thread of a pass that has stopped; the pass catches it on
// every thread and rethrows the failure that stopped it.
struct PassStopped {};

// What the threads of a pass know about its end by failure.
class PassStop {
 public:
  bool Requested() const noexcept {
    return requested_.load(std::memory_order_seq_cst);
  }
  // Throws PassStopped once the pass has stopped.
  void Check() const {
    if (Requested()) throw PassStopped{};
  }
  // Keeps error unless an earlier failure is kept, and stops the pass. The
  // threads that sleep in a wait must then be woken (Signal::Wake).
  void Fail(std::exception_ptr error) noexcept;
  // On the calling thread, once every other thread has ended: rethrows the
  // failure kept, if any.
  void RethrowFailure() const;

 private:
  std::atomic<bool> requested_{false};
  std::atomic<bool> kept_{false};
  std::exception_ptr error_;
};

// A counter that one thread at a time raises and others wait on.
class Signal {
 public:
  explicit Signal(std::int64_t value = 0) noexcept : value_(value) {}

  std::int64_t Read() const noexcept {
    return value_.load(std::memory_order_acquire);
  }
  // Sets the counter while no thread waits on it.
  void Reset(std::int64_t value) noexcept {
    value_.store(value, std::memory_order_relaxed);
  }
  // Raises the counter to value and wakes the threads that sleep on it.
  // Everything this thread wrote before is seen by a thread whose wait this
  // ends.
  void Raise(std::int64_t value) noexcept {
    // Sequentially consistent with the sleepers' count: either this sees a
    // sleeper, or the sleeper sees the new value before it sleeps.
    value_.store(value, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) Wake();
  }
  // Raises the counter by one, likewise.
  void Increment() noexcept {
    value_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) Wake();
  }
  // Waits until the counter is at least target and returns it; throws
  // PassStopped when the pass stops first. Everything written before the
  // raise that reached target is seen after the return.
  std::int64_t WaitAtLeast(std::int64_t target, const PassStop& stop) const;
  // Wakes the threads that sleep on the counter, so that they look at it,
  // and at their pass's stop, again.
  void Wake() const noexcept;

 private:
  std::atomic<std::int64_t> value_;
  // The threads that sleep, or are about to, on woken_.
  mutable std::atomic<std::int32_t> sleepers_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
};

}  // namespace dorvane::kernel
