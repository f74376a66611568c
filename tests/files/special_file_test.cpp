// Names that are not regular files, as POSIX has them: named pipes,
// devices and symbolic links. None of them is read, replaced or waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/record_file.h"
#include "files/run_history.h"
#include "platform/file_error.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory_fixture.h"
#include "tests/support/whole_history.h"

namespace dorvane::testing {
namespace {

constexpr std::int32_t N = NoRecord;

// A name that exists but cannot be read as a regular file is neither
// replaced nor trusted: the load says why, and leaves it as it is. None of
// them blocks the load.
struct UnreadableCase {
  const char* name;
  void (*make)();  // puts something under the name "kiroku.dat"
  int errorNumber;
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const UnreadableCase& c) {
  return out << c.name;
}

const UnreadableCase kUnreadableCases[] = {
    {"Directory", [] { std::filesystem::create_directory("kiroku.dat"); },
     EISDIR, "Is a directory"},
    {"NamedPipe", [] { ::mkfifo("kiroku.dat", 0644); }, EINVAL,
     "not a regular file but a named pipe"},
    {"LinkToANamedPipe",
     [] {
       ::mkfifo("pipe", 0644);
       std::filesystem::create_symlink("pipe", "kiroku.dat");
     },
     EINVAL, "not a regular file but a named pipe"},
    {"LinkToDevZero",
     [] { std::filesystem::create_symlink("/dev/zero", "kiroku.dat"); }, EINVAL,
     "not a regular file but a device"},
    {"LinkLoop",
     [] { std::filesystem::create_symlink("kiroku.dat", "kiroku.dat"); }, ELOOP,
     "Too many levels of symbolic links"},
};

class UnreadableRecordFileTest
    : public ScratchDirectoryTest,
      public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRecordFileTest, IsReportedAndLeftAlone) {
  const UnreadableCase& c = GetParam();
  c.make();
  const std::vector<std::string> entries = DirectoryEntries();
  RecordTable table;
  table.fill(12345);
  const std::optional<FileError> error = LoadRecordTable(table);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->fileName(), "kiroku.dat");
  EXPECT_EQ(error->errorNumber(), c.errorNumber);
  EXPECT_EQ(std::string(error->what()), std::string("kiroku.dat: ") + c.reason);
  EXPECT_EQ(table, (RecordTable{N, N, N, N, N, N, N, N, N, N}));
  EXPECT_EQ(DirectoryEntries(), entries);
  struct stat status {};
  ASSERT_EQ(::lstat("kiroku.dat", &status), 0);
  if (std::string_view(c.name).starts_with("Link")) {
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
  // A save refuses the name as well.
  EXPECT_THROW(SaveRecordTable(table), FileError);
  EXPECT_EQ(DirectoryEntries(), entries);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableRecordFileTest,
                         ::testing::ValuesIn(kUnreadableCases),
                         testing::RowName);

// A pipe in the history's place is an error, and it is never opened (an
// open would wait for a writer).
using SpecialFileTest = ScratchDirectoryTest;

TEST_F(SpecialFileTest, AHistoryThatIsAPipeIsAnErrorAndNeverOpened) {
  ASSERT_EQ(::mkfifo(kHistoryFileName, 0644), 0);
  EXPECT_THROW(ReadWholeRunHistory(), FileError);
}

}  // namespace
}  // namespace dorvane::testing
