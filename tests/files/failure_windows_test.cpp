// Saves that fail on Windows: the old files keep their bytes, no temporary
// file is left behind, and the result files report the failure.
//
// The failure is one that Windows users meet: another program (an editor,
// a virus scanner, a second window of this one) holds the file open without
// allowing it to be deleted, and an open file cannot be replaced. The move
// over it fails with a sharing violation.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files/record_file.h"
#include "files/result_file.h"
#include "platform/append_line.h"
#include "platform/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

// Holds fileName open for reading until destroyed, sharing it with readers
// only, or with nobody.
class HeldOpen {
 public:
  explicit HeldOpen(const wchar_t* fileName, DWORD share = FILE_SHARE_READ)
      : handle_(CreateFileW(fileName, GENERIC_READ, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  HANDLE handle_;
};

using FailedSaveTest = ScratchDirectoryTest;

TEST_F(FailedSaveTest, PiDatHeldOpenKeepsItsBytesAndTheErrorNamesIt) {
  const std::string oldPi = "3.\r\n\r\nearlier result\r\n";
  WriteBytes("pi.dat", oldPi);
  WriteResultText("3.14159265358979323846e0");
  {
    HeldOpen reader(L"pi.dat");
    try {
      FormatResultFile();
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fileName(), "pi.dat");
      // Windows reports a denied access or a sharing violation.
      EXPECT_TRUE(error.errorNumber() == EACCES || error.errorNumber() == EBUSY)
          << error.errorNumber();
      EXPECT_EQ(std::string(error.what()).rfind("pi.dat: ", 0), 0u)
          << error.what();
    }
  }
  EXPECT_EQ(ReadBytes("pi.dat"), oldPi);
  // The text lives only within a computation.
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
}

TEST_F(FailedSaveTest, PaiDatHeldOpenKeepsItsBytesAndTheErrorNamesIt) {
  WriteBytes("pai.dat", "3.14e0\r\n");
  {
    HeldOpen reader(L"pai.dat");
    try {
      WriteResultText("3.1415926535e0");
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fileName(), "pai.dat");
      EXPECT_TRUE(error.errorNumber() == EACCES || error.errorNumber() == EBUSY)
          << error.errorNumber();
    }
  }
  EXPECT_EQ(ReadBytes("pai.dat"), "3.14e0\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pai.dat"});
}

TEST_F(FailedSaveTest, KirokuDatHeldOpenKeepsItsBytesAndTheErrorNamesIt) {
  const RecordTable old{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  const std::string oldBytes = RecordLines(old);
  WriteBytes("kiroku.dat", oldBytes);
  RecordTable table = old;
  {
    HeldOpen reader(L"kiroku.dat");
    try {
      UpdateBestTime(table, 3, 1);
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fileName(), "kiroku.dat");
    }
  }
  EXPECT_EQ(table[3], 1);  // the caller's table holds the new time
  EXPECT_EQ(ReadBytes("kiroku.dat"), oldBytes);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

// Only a missing file is created: one that exists but cannot be opened
// (here held open by a program that shares it with nobody) is not replaced,
// and the load says why.
TEST_F(FailedSaveTest, UnopenableKirokuDatIsNotReplaced) {
  const std::string oldBytes = "7\r\n";
  WriteBytes("kiroku.dat", oldBytes);
  {
    HeldOpen exclusive(L"kiroku.dat", 0);
    RecordTable table;
    table.fill(12345);
    const std::optional<FileError> error = LoadRecordTable(table);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->fileName(), "kiroku.dat");
    EXPECT_EQ(table[0], NoRecord);
  }
  EXPECT_EQ(ReadBytes("kiroku.dat"), oldBytes);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

// A log that another program holds open for itself alone cannot be added
// to: the failure names the file, and the file keeps its bytes.
TEST_F(FailedSaveTest, AppendToALogHeldOpenFailsAndKeepsIt) {
  const std::string old = "first line\r\n";
  WriteBytes("pi.log", old);
  {
    HeldOpen exclusive(L"pi.log", 0);
    try {
      AppendWholeLine("pi.log", "a line\r\n");
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& error) {
      EXPECT_EQ(error.fileName(), "pi.log");
    }
  }
  EXPECT_EQ(ReadBytes("pi.log"), old);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.log"});
}

}  // namespace
}  // namespace dorvane::testing
