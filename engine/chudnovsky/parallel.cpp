#include "engine/chudnovsky/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace dorvane::chudnovsky {

void RunTasks(std::vector<std::function<void()>> tasks, int threads) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= tasks.size()) return;
      try {
        tasks[i]();
      } catch (...) {
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const std::size_t helpers =
      std::min(tasks.size(), static_cast<std::size_t>(std::max(threads, 1))) -
      (tasks.empty() ? 0 : 1);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads) {
  RunTasks({first, second}, threads);
}

}  // namespace dorvane::chudnovsky
