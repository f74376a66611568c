// The folder lock: a second holder waits, says so once before it waits, and
// gets the lock when the first lets go. Two locks in one process conflict as
// two processes' do (each opens its own lock), so threads stand in for runs.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

using FolderLockTest = ScratchDirectoryTest;

TEST_F(FolderLockTest, AFreeFolderIsLockedWithoutWaiting) {
  int waits = 0;
  {
    const FolderLock lock([&] { ++waits; });
  }
  const FolderLock again([&] { ++waits; });  // released by the first
  EXPECT_EQ(waits, 0);
}

TEST_F(FolderLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
  std::mutex mutex;
  std::condition_variable changed;
  int waits = 0;
  bool secondHolds = false;

  std::optional<FolderLock> first(std::in_place);
  std::thread second([&] {
    const FolderLock lock([&] {
      const std::lock_guard guard(mutex);
      ++waits;
      changed.notify_all();
    });
    const std::lock_guard guard(mutex);
    secondHolds = true;
    changed.notify_all();
  });
  {
    // A bound that only keeps a broken lock from hanging the test: a second
    // holder that blocks without saying so never wakes this wait.
    std::unique_lock guard(mutex);
    if (!changed.wait_for(guard, std::chrono::minutes(1),
                          [&] { return waits > 0 || secondHolds; })) {
      guard.unlock();
      first.reset();
      second.join();
      FAIL() << "the second holder waited without saying so";
    }
    EXPECT_FALSE(secondHolds) << "the lock was taken twice";
  }
  first.reset();
  {
    std::unique_lock guard(mutex);
    changed.wait(guard, [&] { return secondHolds; });
  }
  second.join();
  EXPECT_EQ(waits, 1);
}

}  // namespace
}  // namespace dorvane::testing
