// Concurrent writers as threads: Windows has no fork.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/concurrent_writers.h"

namespace dorvane::testing {

void RunConcurrentWriters(const std::vector<std::function<void()>>& writers) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (const std::function<void()>& writer : writers) {
    // Capturing by reference is enough, as all threads are joined before failures and writers go
    // away.
    threads.emplace_back([&failures, &writer] {
      try {
        writer();
      } catch (...) {
        // An exception that left the thread's function would end the whole test process.
        ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace dorvane::testing
