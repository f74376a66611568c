// The result file to share: its layout read back, what a check refuses,
// and pi.dat's digest as the bytes on disk give it.
#include "files/shared_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/sha256.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane {
namespace {

// A value for every field, each its own.
std::vector<SharedResultField> SampleFields() {
  std::vector<SharedResultField> fields;
  for (const std::string_view name : SharedResultFieldNames()) {
    fields.push_back({std::string(name), "value of " + std::string(name)});
  }
  return fields;
}

TEST(SharedResult, ReadsBackItsFieldsAsIntact) {
  std::vector<SharedResultField> fields = SampleFields();
  fields[15].value = "Caf\xC3\xA9 CPU";  // made printable ASCII
  const std::string text = SharedResultText(fields);
  const SharedResultCheck check = CheckSharedResultText(text);
  EXPECT_EQ(check.verdict, SharedResultVerdict::Intact);
  fields[15].value = "Caf? CPU";
  EXPECT_EQ(check.fields, fields);
  EXPECT_EQ(check.Value("digits"), "value of digits");
  EXPECT_FALSE(check.Value("nothing").has_value());
}

// Every change is refused: a changed byte is an edit, a changed layout is
// no result file at all.
TEST(SharedResult, RefusesEveryChange) {
  const std::string text = SharedResultText(SampleFields());
  const auto changed = [&text](std::string_view from, std::string_view to) {
    std::string copy = text;
    return copy.replace(copy.find(from), from.size(), to);
  };
  const struct {
    const char* name;
    std::string text;
    SharedResultVerdict verdict;
  } rows[] = {
      {"one byte of a value", changed("value of total", "value of tota1"),
       SharedResultVerdict::Edited},
      {"a space after a value", changed("of kernel\r\n", "of kernel \r\n"),
       SharedResultVerdict::Edited},
      {"the checksum's last digit",
       text.substr(0, text.size() - 3) +
           (text[text.size() - 3] == '0' ? "1" : "0") + "\r\n",
       SharedResultVerdict::Edited},
      {"bytes after the checksum", text + "\r\n",
       SharedResultVerdict::NotAResultFile},
      {"no line end after the checksum", text.substr(0, text.size() - 2),
       SharedResultVerdict::NotAResultFile},
      {"another header", changed("dorvane result 1", "dorvane result 2"),
       SharedResultVerdict::NotAResultFile},
      {"a field renamed", changed("\r\nkernel: ", "\r\nkernels: "),
       SharedResultVerdict::NotAResultFile},
      {"two fields swapped",
       changed("digits: value of digits\r\nmethod: value of method",
               "method: value of method\r\ndigits: value of digits"),
       SharedResultVerdict::NotAResultFile},
      {"empty", "", SharedResultVerdict::NotAResultFile},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.text, text);
    EXPECT_EQ(CheckSharedResultText(row.text).verdict, row.verdict);
  }
}

class SharedResultFiles : public testing::ScratchDirectoryTest {};

TEST_F(SharedResultFiles, TheProgramsOwnFilesAreNeverReplaced) {
  for (const char* name :
       {"pi.dat", "pai.dat", "pi.log", "kiroku.dat", "pi-history.csv",
        "pi-history.digest", "elsewhere/pi.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsProgramDataFile(name));
    EXPECT_THROW(WriteSharedResult(name, SampleFields()), FileError);
  }
  EXPECT_FALSE(IsProgramDataFile("share.txt"));
  WriteSharedResult("share.txt", SampleFields());
  EXPECT_EQ(CheckSharedResultFile("share.txt").verdict,
            SharedResultVerdict::Intact);
  EXPECT_FALSE(std::filesystem::exists("pi.dat"));
}

// The digest of pi.dat is of its bytes, whatever they are, and its last
// decimals skip the layout's spaces and line ends, across blocks.
TEST_F(SharedResultFiles, DigestsPiDatAsItIsOnDisk) {
  std::string bytes = "3.\r\n\r\n";
  for (int line = 0; line < 1000; ++line) {
    bytes += "1415926535 8979323846\r\n";
  }
  bytes += "0123456789 98765\r\n";
  testing::WriteBytes("pi.dat", bytes);
  const ResultFileDigest digest = DigestResultFile(12);
  EXPECT_EQ(digest.sha256, Sha256HexOf(bytes));
  EXPECT_EQ(digest.lastDigits, "345678998765");
}

}  // namespace
}  // namespace dorvane
