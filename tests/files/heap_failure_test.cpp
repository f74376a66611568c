// A save whose memory runs out: each allocation of a save fails in turn, and
// every time the old file keeps its bytes and no temporary file is left.
// The program's operator new is replaced here, so this is a test binary of
// its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/record_file.h"
#include "files/run_history.h"
#include "platform/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/scratch_directory_fixture.h"

namespace {

// The number of allocations still allowed; negative: no limit.
long allocationsLeft = -1;
// The number of allocations before the one that fails, and only that one;
// negative: none fails.
long allocationsBeforeFailure = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes the free() of memory from the operator new above for a mismatch
// once both are inlined into a caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace dorvane::testing {
namespace {

using HeapFailureTest = ScratchDirectoryTest;

TEST_F(HeapFailureTest, EveryAllocationOfASaveMayFail) {
  const RecordTable old{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::string oldBytes = RecordLines(old);
  const RecordTable table{11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  bool saved = false;
  int failures = 0;
  for (long allowed = 0; !saved && allowed < 1000; ++allowed) {
    SCOPED_TRACE(allowed);
    WriteBytes("kiroku.dat", oldBytes);
    allocationsLeft = allowed;
    try {
      SaveRecordTable(table);
      saved = true;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    allocationsLeft = -1;
    EXPECT_EQ(ReadBytes("kiroku.dat"), saved ? RecordLines(table) : oldBytes);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
  }
  EXPECT_TRUE(saved);
  EXPECT_GT(failures, 3);  // the sweep reached into the save
}

// Memory running out while the history is read (one allocation fails, each
// in turn) is an error naming the file, never a history read short.
TEST_F(HeapFailureTest, AHistoryReadWhoseMemoryRunsOutFails) {
  HistoryEntry entry;
  entry.start = "2024-05-01T12:34:56+09:00";
  entry.digits = 10000;
  entry.kernel = "scalar";
  entry.cpu = "cpu";
  entry.version = "1.0.0";
  std::string bytes(kHistoryHeader);
  for (int i = 0; i < 50; ++i) bytes += HistoryLine(entry);
  WriteBytes(kHistoryFileName, bytes);
  bool read = false;
  int failures = 0;
  for (long allowed = 0; !read && allowed < 100000; ++allowed) {
    SCOPED_TRACE(allowed);
    std::size_t entries = 0;
    allocationsBeforeFailure = allowed;
    try {
      const HistoryLineCounts counts =
          ReadRunHistory([&entries](const HistoryEntry&) { ++entries; });
      // Done once the read needed fewer allocations than allowed.
      read = allocationsBeforeFailure >= 0;
      allocationsBeforeFailure = -1;
      EXPECT_EQ(counts.entries, 50u);
      EXPECT_EQ(entries, 50u);
      EXPECT_EQ(counts.skippedLines, 0u);
    } catch (const FileError& error) {
      allocationsBeforeFailure = -1;
      ++failures;
      EXPECT_EQ(error.fileName(), kHistoryFileName);
      EXPECT_EQ(error.errorNumber(), ENOMEM);
    }
  }
  EXPECT_TRUE(read);
  EXPECT_GT(failures, 3);
}

}  // namespace
}  // namespace dorvane::testing
