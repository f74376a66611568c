// Saves that fail halfway: the old files keep their bytes, no temporary file
// is left behind, and every failure is reported with the file's name.
//
// The failure is real and works for root as well: the file size limit of
// the process is lowered so that writes beyond it fail with EFBIG (SIGXFSZ
// is ignored for the duration, so the process is not killed).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "files/record_file.h"
#include "files/result_file.h"
#include "platform/append_line.h"
#include "platform/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/file_error_expectation.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

// Limits the size of files this process writes until destroyed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

std::string Digits(std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i) {
    digits += static_cast<char>('0' + (i * 7 + 3) % 10);
  }
  return digits;
}

using FailedSaveTest = ScratchDirectoryTest;

// Both sizes: the failure at the final flush, and in the middle of the
// stream, when the first full buffer is written.
TEST_F(FailedSaveTest, PiDatKeepsItsBytesAndTheErrorNamesIt) {
  const std::string oldPi = "3.\r\n\r\nearlier result\r\n";
  for (const std::size_t digitCount : {10000u, 100000u}) {
    SCOPED_TRACE(digitCount);
    WriteBytes("pi.dat", oldPi);
    WriteResultText(("3." + Digits(digitCount) + "e0").c_str());
    {
      FileSizeLimit limit(4096);
      EXPECT_TRUE(
          RaisesFileError([&] { FormatResultFile(); }, "pi.dat", EFBIG));
    }
    EXPECT_EQ(ReadBytes("pi.dat"), oldPi);
    // The text lives only within a computation.
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
  }
}

TEST_F(FailedSaveTest, PaiDatKeepsItsBytesAndTheErrorNamesIt) {
  WriteBytes("pai.dat", "3.14e0\r\n");
  {
    FileSizeLimit limit(16);
    EXPECT_TRUE(RaisesFileError(
        [&] { WriteResultText(("3." + Digits(1000) + "e0").c_str()); },
        "pai.dat", EFBIG));
  }
  EXPECT_EQ(ReadBytes("pai.dat"), "3.14e0\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pai.dat"});
}

TEST_F(FailedSaveTest, KirokuDatKeepsItsBytesAndTheErrorNamesIt) {
  const RecordTable old{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  const std::string oldBytes = RecordLines(old);
  WriteBytes("kiroku.dat", oldBytes);
  RecordTable table = old;
  {
    FileSizeLimit limit(8);
    EXPECT_TRUE(RaisesFileError([&] { UpdateBestTime(table, 3, 1); },
                                "kiroku.dat", EFBIG));
  }
  EXPECT_EQ(table[3], 1);  // the caller's table holds the new time
  EXPECT_EQ(ReadBytes("kiroku.dat"), oldBytes);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

// A too-short file that cannot be rewritten stays as it was, and the load
// says so.
TEST_F(FailedSaveTest, RepairOfAShortKirokuDatKeepsItsBytes) {
  WriteBytes("kiroku.dat", "12\r\n34\r\n");
  RecordTable table;
  {
    FileSizeLimit limit(8);
    EXPECT_THROW((void)LoadRecordTable(table), FileError);
  }
  EXPECT_EQ(table, (RecordTable{12, 34, NoRecord, NoRecord, NoRecord, NoRecord,
                                NoRecord, NoRecord, NoRecord, NoRecord}));
  EXPECT_EQ(ReadBytes("kiroku.dat"), "12\r\n34\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

// A line cut short by the size limit is taken back whole: the file ends with
// its earlier bytes, never with part of a line.
TEST_F(FailedSaveTest, AppendedLineIsWholeOrNotThere) {
  const std::string old = "first line\r\n";
  WriteBytes("pi.log", old);
  {
    FileSizeLimit limit(old.size() + 10);
    EXPECT_TRUE(RaisesFileError(
        [&] { AppendWholeLine("pi.log", "a line longer than ten bytes\r\n"); },
        "pi.log", EFBIG));
  }
  EXPECT_EQ(ReadBytes("pi.log"), old);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.log"});
}

}  // namespace
}  // namespace dorvane::testing
