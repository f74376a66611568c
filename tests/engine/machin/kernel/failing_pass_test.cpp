// A pass shared between threads that fails on one of them ends with the
// failure and leaves no thread running; and a pass says how many threads
// ran it. Each failing pass runs on a thread of its own, so that a pass that
// never ends fails its test instead of hanging it. The allocation of a
// chosen number fails through tests/support/allocation_watch.h.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"
#include "engine/stop.h"
#include "tests/support/allocation_watch.h"

namespace dorvane {
namespace {

// Enough for three threads to share the blocks, and small enough for the
// sanitizer build.
constexpr std::int32_t kDigits = 40000;

// Far above the time a stopping pass takes, also under the sanitizers on a
// loaded machine; a pass that has not ended by then will not.
constexpr std::chrono::seconds kLimit{10};

// Runs pass on a thread of its own and returns what it threw (null when
// nothing), or fails the test and returns nothing when it has not ended
// within kLimit. The thread is then left behind with all it uses, which
// pass owns.
std::optional<std::exception_ptr> EndOf(std::function<void()> pass) {
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(pass));
  std::future<void> ended = task->get_future();
  std::thread runner([task] { (*task)(); });
  if (ended.wait_for(kLimit) == std::future_status::timeout) {
    runner.detach();
    ADD_FAILURE() << "the pass still runs after " << kLimit.count() << " s";
    return std::nullopt;
  }
  runner.join();
  try {
    ended.get();
  } catch (...) {
    return std::current_exception();
  }
  return std::exception_ptr{};
}

// Both passes of the formula on kDigits.
void BothPasses(std::string_view kernel, const PassOptions& options,
                SeriesArrays& arrays) {
  ArctanPassWithKernel(kernel, arrays, kFirstPass, options);
  ArctanPassWithKernel(kernel, arrays, kSecondPass, options);
}

class ThrowingProgress : public ::testing::TestWithParam<std::int32_t> {};

// The progress display fails on its third call, on the thread that plans
// the blocks while the others wait for them or run them.
TEST_P(ThrowingProgress, EndsThePassWithItsException) {
  for (const std::string_view name : SupportedKernels()) {
    SCOPED_TRACE(std::string(name));
    const std::int32_t threads = GetParam();
    const auto end = EndOf([name, threads] {
      SeriesArrays arrays = AllocateSeriesArrays(kDigits);
      PassOptions options;
      options.threads = threads;
      int calls = 0;
      options.progress = [&calls](std::int32_t) {
        if (++calls == 3) throw std::runtime_error("display closed");
      };
      BothPasses(name, options, arrays);
    });
    ASSERT_TRUE(end.has_value());
    ASSERT_TRUE(*end) << "the pass ended without the exception";
    try {
      std::rethrow_exception(*end);
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "display closed");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, ThrowingProgress, ::testing::Values(1, 2, 3),
                         [](const auto& param) {
                           return std::to_string(param.param) + "Threads";
                         });

class StopRequest : public ::testing::TestWithParam<std::int32_t> {};

// A stop asked for before the pass, or while it runs (by the progress
// display, on the thread that plans the blocks, at its third call): the
// pass ends on every thread and throws Stopped.
TEST_P(StopRequest, EndsThePassWithStopped) {
  for (const std::string_view name : SupportedKernels()) {
    for (const int askAt : {0, 3}) {
      SCOPED_TRACE(std::string(name) + ", stop asked at call " +
                   std::to_string(askAt));
      const std::int32_t threads = GetParam();
      const auto end = EndOf([name, threads, askAt] {
        SeriesArrays arrays = AllocateSeriesArrays(kDigits);
        std::stop_source source;
        if (askAt == 0) source.request_stop();
        PassOptions options;
        options.threads = threads;
        options.stop = source.get_token();
        int calls = 0;
        options.progress = [&calls, &source, askAt](std::int32_t) {
          if (++calls == askAt) source.request_stop();
        };
        BothPasses(name, options, arrays);
      });
      ASSERT_TRUE(end.has_value());
      ASSERT_TRUE(*end) << "the pass ended without stopping";
      EXPECT_THROW(std::rethrow_exception(*end), Stopped);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, StopRequest, ::testing::Values(1, 2, 3),
                         [](const auto& param) {
                           return std::to_string(param.param) + "Threads";
                         });

// Threads, and a count whose first blocks are just long enough to share
// between them (at least 1024 word pairs each), so that few blocks are cut
// and the runs are few.
struct SharedRun {
  std::int32_t threads;
  std::int32_t digits;
};

class FailedAllocation : public ::testing::TestWithParam<SharedRun> {};

// Every allocation of a pass fails in turn: the slots, the threads as they
// start, and the cuts of each shared block while the other threads run.
TEST_P(FailedAllocation, EndsThePassWithBadAlloc) {
  const auto [threads, digits] = GetParam();
  // A run in which no allocation fails counts them.
  const auto run = [threads, digits](long failing) {
    return EndOf([threads, digits, failing] {
      SeriesArrays arrays = AllocateSeriesArrays(digits);
      PassOptions options;
      options.threads = threads;
      testing::WatchAllocations(failing);
      try {
        ArctanPass(arrays, kFirstPass, options);
      } catch (...) {
        testing::UnwatchAllocations();
        throw;
      }
      testing::UnwatchAllocations();
    });
  };
  const auto clean = run(0);
  ASSERT_TRUE(clean.has_value());
  ASSERT_FALSE(*clean) << "the pass fails with no allocation failing";
  const long allocations = testing::UnwatchAllocations();
  // The slots, the threads and at least one cut.
  ASSERT_GT(allocations, threads + 2);
  for (long failing = 1; failing <= allocations; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " of " +
                 std::to_string(allocations) + " fails");
    const auto end = run(failing);
    ASSERT_TRUE(end.has_value());
    ASSERT_TRUE(*end) << "the pass ended without the exception";
    EXPECT_THROW(std::rethrow_exception(*end), std::bad_alloc);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, FailedAllocation,
                         ::testing::Values(SharedRun{2, 17600},
                                           SharedRun{3, 25000}),
                         [](const auto& param) {
                           return std::to_string(param.param.threads) +
                                  "Threads";
                         });

// The threads a pass reports: those it started, no more than its longest
// block gives at least 1024 word pairs each (2202 pairs at 17600 digits,
// 3127 at 25000, 5002 at 40000), and the calling thread alone when no block
// is long enough to share.
TEST(PassThreads, AreTheThreadsThatRan) {
  struct Case {
    std::int32_t digits;
    std::int32_t asked;
    std::int32_t ran;
  };
  for (const Case c : {Case{1000, 4, 1}, Case{17600, 3, 2}, Case{25000, 3, 3},
                       Case{kDigits, 8, 4}}) {
    SCOPED_TRACE(std::to_string(c.digits) + " digits, " +
                 std::to_string(c.asked) + " threads asked for");
    SeriesArrays arrays = AllocateSeriesArrays(c.digits);
    PassOptions options;
    options.threads = c.asked;
    PassTrace trace;
    ArctanPass(arrays, kFirstPass, options, &trace);
    EXPECT_EQ(trace.threads, c.ran);
  }
}

}  // namespace
}  // namespace dorvane
