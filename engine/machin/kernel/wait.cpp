#include "engine/machin/kernel/wait.h"

namespace dorvane::kernel {

namespace {

// Tells the core that this thread spins, so that it yields to the other
// hardware thread of the core and saves power.
inline void SpinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The checks before a waiting thread sleeps: some microseconds, a few
// raises of a block's progress apart, so that threads that keep pace with
// each other seldom sleep. Spinning much longer only took time from the
// other threads when there were more threads than cores.
constexpr int kSpins = 256;

}  // namespace

void PassStop::Fail(std::exception_ptr error) noexcept {
  if (!kept_.exchange(true, std::memory_order_acq_rel)) error_ = error;
  requested_.store(true, std::memory_order_seq_cst);
}

void PassStop::RethrowFailure() const {
  if (error_) std::rethrow_exception(error_);
}

std::int64_t Signal::WaitAtLeast(std::int64_t target,
                                 const PassStop& stop) const {
  for (int spins = 0; spins < kSpins; ++spins) {
    const std::int64_t value = value_.load(std::memory_order_acquire);
    if (value >= target) return value;
    stop.Check();
    SpinPause();
  }
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  // Leaves the sleepers on every way out, the exception's too.
  struct Leave {
    std::atomic<std::int32_t>& sleepers;
    ~Leave() { sleepers.fetch_sub(1, std::memory_order_relaxed); }
  } leave{sleepers_};
  // A raise that saw no sleeper came before the count rose, and the load
  // below sees it; one that saw a sleeper, or a stop, takes the mutex before
  // it notifies, so it cannot notify between the checks and the wait.
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const std::int64_t value = value_.load(std::memory_order_seq_cst);
    if (value >= target) return value;
    stop.Check();
    woken_.wait(lock);
  }
}

void Signal::Wake() const noexcept {
  { const std::lock_guard<std::mutex> lock(mutex_); }
  woken_.notify_all();
}

}  // namespace dorvane::kernel
