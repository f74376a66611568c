// A save whose memory runs out: each allocation of a save fails in turn, and
// every time the old file keeps its bytes and no temporary file is left.
// The program's operator new is replaced here, so this is a test binary of
// its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/record_file.h"
#include "tests/support/expected_files.h"
#include "tests/support/scratch_directory_fixture.h"

namespace {

// The number of allocations still allowed; negative: no limit.
long allocationsLeft = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) throw std::bad_alloc();
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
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

}  // namespace
}  // namespace dorvane::testing
