// The temporary files of the saves under way, removed at once for an end of
// the process that unwinds nothing (memory ran out inside GMP): the files
// they would have replaced keep their content, and the saves are spent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "platform/file_error.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

using OpenSaves = ScratchDirectoryTest;

TEST_F(OpenSaves, LoseTheirTemporaryFilesAndReplaceNothing) {
  WriteBytes("pi.dat", "old pi");
  {
    AtomicFile replacing("pi.dat");
    replacing.Write(std::string(200000, '1'));  // beyond its buffer
    AtomicFile creating("kiroku.dat");
    creating.Write("new records");
    AtomicFile committed("pai.dat");
    committed.Write("pai");
    committed.Commit();
    ASSERT_EQ(TemporaryFiles(".").size(), 2u);

    RemoveOpenTemporaryFiles();
    EXPECT_EQ(DirectoryEntries(),
              (std::vector<std::string>{"pai.dat", "pi.dat"}));
    // Spent: a commit fails and replaces nothing.
    EXPECT_THROW(replacing.Commit(), FileError);
    EXPECT_THROW(creating.Commit(), FileError);
  }
  EXPECT_EQ(DirectoryEntries(),
            (std::vector<std::string>{"pai.dat", "pi.dat"}));
  EXPECT_EQ(BytesOf("pi.dat"), "old pi");
  EXPECT_EQ(BytesOf("pai.dat"), "pai");
}

TEST_F(OpenSaves, OnlyThoseUnderWayAtTheTime) {
  {
    AtomicFile before("pi.dat");
    before.Write("gone");
    RemoveOpenTemporaryFiles();
  }
  // Saves after the removal, and a second removal, work as before: the
  // list of saves held no object that is gone.
  AtomicFile after("pi.dat");
  after.Write("new pi");
  {
    AtomicFile discarded("pai.dat");
    discarded.Write("discarded");
  }
  AtomicFile other("kiroku.dat");
  other.Write("records");
  after.Commit();
  RemoveOpenTemporaryFiles();
  EXPECT_TRUE(TemporaryFiles(".").empty());
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
  EXPECT_EQ(BytesOf("pi.dat"), "new pi");
}

}  // namespace
}  // namespace dorvane::testing
