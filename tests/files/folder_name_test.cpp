// Folders whose names go beyond ASCII, as a Japanese user's folders do: the
// program's files are written, replaced and read there as anywhere else.
// (Windows' narrow file functions read names in the ANSI code page and fail
// on such a name; the program's UTF-8 names must reach the wide ones.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/record_file.h"
#include "files/result_file.h"
#include "files/run_log.h"
#include "platform/file_error.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder(u8"円周率の記録");

using FolderNameTest = ScratchDirectoryTest;

TEST_F(FolderNameTest, SaveCreatesAndReplacesAFileInAJapaneseFolder) {
  ASSERT_TRUE(fs::create_directory(kFolder));
  const std::string name = Utf8(kFolder / "kiroku.dat");
  WriteFileAtomically(name, "1\r\n");
  EXPECT_EQ(ReadBytes(kFolder / "kiroku.dat"), "1\r\n");
  WriteFileAtomically(name, "22\r\n");
  EXPECT_EQ(ReadBytes(kFolder / "kiroku.dat"), "22\r\n");
  EXPECT_EQ(DirectoryEntries(kFolder), std::vector<std::string>{"kiroku.dat"});
}

TEST_F(FolderNameTest, FileWithAJapaneseNameIsReplaced) {
  const fs::path file(u8"記録.dat");
  WriteFileAtomically(Utf8(file), "old\r\n");
  WriteFileAtomically(Utf8(file), "new\r\n");
  EXPECT_EQ(ReadBytes(file), "new\r\n");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{Utf8(file)});
}

TEST_F(FolderNameTest, FailedSaveInAJapaneseFolderNamesTheFileAndKeepsIt) {
  ASSERT_TRUE(fs::create_directories(kFolder / "pi.dat"));
  const std::string name = Utf8(kFolder / "pi.dat");
  try {
    WriteFileAtomically(name, "3.\r\n");
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.fileName(), name);
    EXPECT_EQ(std::string(error.what()).rfind(name + ": ", 0), 0u);
  }
  EXPECT_TRUE(fs::is_directory(kFolder / "pi.dat"));
  EXPECT_EQ(DirectoryEntries(kFolder), std::vector<std::string>{"pi.dat"});
}

// The program names its files without a folder: a run inside a Japanese
// folder writes its files there (pai.dat is gone once pi.dat is laid out),
// every line ending in CR LF.
TEST_F(FolderNameTest, TheProgramsFilesInAJapaneseWorkingFolder) {
  ASSERT_TRUE(fs::create_directory(kFolder));
  fs::current_path(kFolder);
  WriteResultText("3.1415926535e0");
  FormatResultFile();
  RecordTable table;
  EXPECT_FALSE(LoadRecordTable(table).has_value());
  UpdateBestTime(table, 0, 7);
  AppendRunLog(10000, 0, 0, 7, 946857907);
  fs::current_path("..");

  EXPECT_EQ(DirectoryEntries(kFolder),
            (std::vector<std::string>{"kiroku.dat", "pi.dat", "pi.log"}));
  EXPECT_EQ(ReadBytes(kFolder / "pi.dat"), "3.\r\n\r\n1415926535 \r\n");
  EXPECT_EQ(ReadBytes(kFolder / "kiroku.dat"),
            "7\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n");
  const std::string log = ReadBytes(kFolder / "pi.log").value_or("");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(log.find('\n'), log.size() - 1);
}

}  // namespace
}  // namespace dorvane::testing
