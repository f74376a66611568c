// The folder lock: a second holder waits, says so once before it waits, and
// gets the lock when the first lets go. Two locks in one process conflict as
// two processes' do (each opens its own lock), so threads stand in for runs.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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

// Another way to spell the folder at path, for as long as the value lives.
// On Windows a drive letter mapped onto it (as subst makes one) where the
// system gives one that works, else the same path in the Win32 file
// namespace ("\\?\C:\..."), which Wine also knows; elsewhere a symbolic
// link.
class AnotherSpelling {
 public:
  explicit AnotherSpelling(const std::filesystem::path& path) {
#ifdef _WIN32
    target_ = path.wstring();
    const DWORD used = GetLogicalDrives();
    for (wchar_t letter = L'Z'; letter >= L'M' && drive_.empty(); --letter) {
      if (used & (1u << (letter - L'A'))) continue;
      const std::wstring drive = {letter, L':'};
      if (!DefineDosDeviceW(0, drive.c_str(), target_.c_str())) continue;
      drive_ = drive;
      const DWORD attributes = GetFileAttributesW((drive + L"\\").c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        spelling_ = std::string(1, static_cast<char>(letter)) + ":\\";
      }
    }
    if (spelling_.empty()) spelling_ = "\\\\?\\" + path.string();
#else
    const std::filesystem::path link = path.string() + "-link";
    std::filesystem::create_directory_symlink(path, link);
    spelling_ = link.string() + "/";
#endif
  }
  ~AnotherSpelling() {
#ifdef _WIN32
    if (!drive_.empty()) {
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                       drive_.c_str(), target_.c_str());
    }
#endif
  }
  AnotherSpelling(const AnotherSpelling&) = delete;
  AnotherSpelling& operator=(const AnotherSpelling&) = delete;

  const std::string& path() const { return spelling_; }

 private:
  std::string spelling_;
#ifdef _WIN32
  std::wstring drive_;
  std::wstring target_;
#endif
};

// A run whose files lead into a folder that another run holds waits for it,
// however the folder is spelled. The holder locks the folder "held" as its
// working folder; the second holder works elsewhere and names "held" by
// another spelling among the folders it needs.
TEST_F(FolderLockTest, AFolderHeldUnderAnotherSpellingMakesTheRunWait) {
  namespace fs = std::filesystem;
  fs::create_directory("held");
  fs::create_directory("elsewhere");
  const AnotherSpelling spelling(fs::absolute("held"));
  const std::vector<std::string> folders = {spelling.path()};

  fs::current_path("held");
  std::optional<FolderLock> first(std::in_place);
  fs::current_path("../elsewhere");

  std::mutex mutex;
  std::condition_variable changed;
  int waits = 0;
  bool secondHolds = false;
  std::string failure;
  std::thread second([&] {
    try {
      const FolderLock lock(
          [&] {
            const std::lock_guard guard(mutex);
            ++waits;
            changed.notify_all();
          },
          folders);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    const std::lock_guard guard(mutex);
    secondHolds = true;
    changed.notify_all();
  });
  {
    std::unique_lock guard(mutex);
    changed.wait_for(guard, std::chrono::minutes(1),
                     [&] { return waits > 0 || secondHolds; });
    EXPECT_FALSE(secondHolds) << "the folder was locked twice";
  }
  first.reset();
  second.join();
  EXPECT_EQ(failure, "") << spelling.path();
  EXPECT_EQ(waits, 1) << spelling.path();
  fs::current_path("..");
}

}  // namespace
}  // namespace dorvane::testing
