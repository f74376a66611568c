// The record file: what a load makes of each kind of content, when it
// rewrites the file, and how a better time is stored.
#include "files/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/file_error.h"
#include "tests/files/record_line_model.h"
#include "tests/support/expected_files.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

using namespace std::string_literals;

constexpr std::int32_t N = NoRecord;

struct LoadCase {
  const char* name;
  std::optional<std::string> content;  // nothing: no file
  RecordTable expected;
  bool rewritten;  // the file then holds the ten lines of expected
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
  return out << c.name;
}

const LoadCase kLoadCases[] = {
    {"Missing", std::nullopt, {N, N, N, N, N, N, N, N, N, N}, true},
    {"Empty", "", {N, N, N, N, N, N, N, N, N, N}, true},
    {"WhiteSpaceOnly", " \r\n\t\n\v\f  ", {N, N, N, N, N, N, N, N, N, N}, true},
    {"OneNumber", "5\r\n", {5, N, N, N, N, N, N, N, N, N}, true},
    {"EightLines",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n",
     {1, 2, 3, 4, 5, 6, 7, 8, N, N},
     true},
    {"EightLinesOneOutOfRange",
     "1\r\n36000000\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n",
     {1, N, 3, 4, 5, 6, 7, 8, N, N},
     true},
    {"NineLines",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, N},
     false},
    {"NineLinesLfOnly",
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, N},
     false},
    {"NineWithoutFinalLineEnd",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, N},
     true},
    // One line holding nine numbers is one damaged line, and a short file.
    {"NineOnOneLine",
     "1 2 3 4 5 6 7 8 9 ",
     {N, N, N, N, N, N, N, N, N, N},
     true},
    {"Ten",
     "10\r\n20\r\n30\r\n40\r\n50\r\n60\r\n70\r\n80\r\n90\r\n100\r\n",
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
     false},
    {"TenWithoutFinalLineEnd",
     "10\r\n20\r\n30\r\n40\r\n50\r\n60\r\n70\r\n80\r\n90\r\n100",
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
     false},
    // Blank lines and a line of two numbers are entries of their own.
    {"LfOnlyWithBlankLinesAndSpaces",
     "\n\n  10\n\t20\n\n30\n40 50\n60\n70\n80\n90\n100\n\n",
     {N, N, 10, 20, N, 30, N, 60, 70, 80},
     false},
    {"TextAfterTheTenth",
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\nabc\r\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"RangeBounds",
     "-1\r\n35999999\r\n-2\r\n36000000\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n",
     {N, 35999999, N, N, 0, 1, 2, 3, 4, 5},
     false},
    {"BeyondThirtyTwoBits",
     "4294967296\r\n4294967295\r\n-4294967297\r\n99999999999999999999999\r\n"
     "2147483648\r\n-2147483649\r\n7\r\n8\r\n9\r\n10\r\n",
     {N, N, N, N, N, N, 7, 8, 9, 10},
     false},
    {"SignsAndLeadingZeros",
     "+7\r\n007\r\n-0\r\n+0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
     {7, 7, 0, 0, 1, 2, 3, 4, 5, 6},
     false},
    {"TextOnLineFour",
     "1\r\n2\r\n3\r\nabc\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, 3, N, 5, 6, 7, 8, 9, 10},
     false},
    {"TextFirstInAShortFile",
     "abc\r\n1\r\n",
     {N, 1, N, N, N, N, N, N, N, N},
     true},
    {"TextRightBehindANumber",
     "1 2x 3\r\n",
     {N, N, N, N, N, N, N, N, N, N},
     true},
    {"NulBehindANumber",
     std::string("5\0\r\n", 4),
     {N, N, N, N, N, N, N, N, N, N},
     true},
    {"DecimalPoint", "1.5\r\n2\r\n", {N, 2, N, N, N, N, N, N, N, N}, true},
    // A sign without a digit is consumed by the read that fails on it.
    {"LoneSignAtTheEnd", "1\r\n2\r\n-", {1, 2, N, N, N, N, N, N, N, N}, true},
    {"LoneSignOnALine",
     "1\r\n-\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, N, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"SignBeforeASign",
     "-+5\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n",
     {N, 1, 2, 3, 4, 5, 6, 7, 8, N},
     false},
    // Hostile contents: each damaged line loses its own entry only.
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"ByteOrderMarkCutShort",
     "\xEF\xBB"
     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {N, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"ByteOrderMarkOnly", "\xEF\xBB\xBF", {N, N, N, N, N, N, N, N, N, N}, true},
    {"ByteOrderMarkNotAtTheStart",
     "1\r\n\xEF\xBB\xBF"
     "2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, N, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"NulBytesOnLineTwo",
     "1\r\n\0\0\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"s,
     {1, N, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"HexadecimalOnLineThree",
     "1\r\n2\r\n0x10\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, N, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"ExponentOnLineFive",
     "1\r\n2\r\n3\r\n4\r\n1e3\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, 3, 4, N, 6, 7, 8, 9, 10},
     false},
    {"EmptyLineInTheMiddle",
     "1\r\n2\r\n\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, N, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"BlanksAroundNumbers",
     " 1\r\n2 \r\n\t3\t\r\n +4 \r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"BlankBetweenSignAndDigits",
     "1\r\n- 2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, N, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"CrOnlyLineEnds",
     "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"MixedLineEnds",
     "1\n2\r\n3\r4\n5\n6\r\n7\r8\n9\n10",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"Latin1TextOnLineSix",
     "1\r\n2\r\n3\r\n4\r\n5\r\n\xE9t\xE9\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, 2, 3, 4, 5, N, 7, 8, 9, 10},
     false},
    {"DamagedLinesInAShortFile",
     "abc\r\n5\r\n1e3\r\n7",
     {N, 5, N, 7, N, N, N, N, N, N},
     true},
    // Notepad's "Unicode": UTF-16 after a byte-order mark, read as its text.
    {"Utf16LittleEndian",
     "\xFF\xFE"
     "1\0\r\0\n\0"
     "2\0\r\0\n\0"
     "3\0\r\0\n\0"
     "4\0\r\0\n\0"
     "5\0\r\0\n\0"
     "6\0\r\0\n\0"
     "7\0\r\0\n\0"
     "8\0\r\0\n\0"
     "9\0\r\0\n\0"
     "1\0"
     "0\0\r\0\n\0"s,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
    {"Utf16BigEndianWithTextAndAnOddByte",
     "\xFE\xFF"
     "\0"
     "1\0\r\0\n"
     "\0"
     "2\0\n"
     "\x30\xA0\0\n"
     "\0"
     "4\0\n"
     "\0"
     "5\0\n"
     "\0"
     "6\0\n"
     "\0"
     "7\0\n"
     "\0"
     "8\0\n"
     "\0"
     "9\0\n"
     "\0"
     "1\0"
     "0\0"s,
     {1, 2, N, 4, 5, 6, 7, 8, 9, N},
     false},
    {"Utf16MarkOnlyIsShort", "\xFF\xFE", {N, N, N, N, N, N, N, N, N, N}, true},
    {"LongLineOfDigits",
     "1\r\n" + std::string(5000, '9') +
         "\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
     {1, N, 3, 4, 5, 6, 7, 8, 9, 10},
     false},
};

class RecordLoadTest : public ScratchDirectoryTest,
                       public ::testing::WithParamInterface<LoadCase> {};

TEST_P(RecordLoadTest, TableAndFile) {
  const LoadCase& c = GetParam();
  if (c.content) WriteBytes("kiroku.dat", *c.content);

  RecordTable table;
  table.fill(12345);  // the load must set every entry
  EXPECT_FALSE(LoadRecordTable(table).has_value());

  EXPECT_EQ(table, c.expected);
  const std::optional<std::string> after = ReadBytes("kiroku.dat");
  ASSERT_TRUE(after.has_value());
  if (c.rewritten) {
    EXPECT_EQ(*after, RecordLines(c.expected));
  } else {
    EXPECT_EQ(*after, *c.content);
  }
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

INSTANTIATE_TEST_SUITE_P(Contents, RecordLoadTest,
                         ::testing::ValuesIn(kLoadCases), testing::RowName);

using RecordFileTest = ScratchDirectoryTest;

// The rows above agree with the plain line-by-line reading of the reference
// model.
TEST_F(RecordFileTest, LoadRowsAgreeWithTheLineModel) {
  for (const LoadCase& c : kLoadCases) {
    if (!c.content) continue;
    SCOPED_TRACE(c.name);
    const LineRecordLoad model = LoadRecordLines(*c.content);
    EXPECT_EQ(model.table, c.expected);
    EXPECT_EQ(model.tooShort, c.rewritten);
  }
}

// The next save writes "-1" for the damaged lines only; every other value
// stays on its line.
TEST_F(RecordFileTest, NextSaveReplacesOnlyTheDamagedLines) {
  WriteBytes("kiroku.dat",
             "\xEF\xBB\xBF"
             "11\r\n0x10\r\n33\r\n1e3\r\n55\r\n\0\r\n77\r\n\r\n"
             "99\r\n100\r\n"s);
  RecordTable table;
  ASSERT_FALSE(LoadRecordTable(table).has_value());
  UpdateBestTime(table, 9, 42);
  EXPECT_EQ(ReadBytes("kiroku.dat"),
            "11\r\n-1\r\n33\r\n-1\r\n55\r\n-1\r\n77\r\n-1\r\n99\r\n42\r\n");
}

TEST_F(RecordFileTest, MissingFileIsCreatedWithTenNoRecordLines) {
  RecordTable table{};
  EXPECT_FALSE(LoadRecordTable(table).has_value());
  EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
  EXPECT_EQ(ReadBytes("kiroku.dat")->size(), 40u);
}

// A file the load does not rewrite keeps its bytes until the next save,
// which writes ten lines: nine lines grow to ten, and out-of-range values
// stay in the file until then.
TEST_F(RecordFileTest, FileKeepsItsBytesUntilTheNextSave) {
  struct Case {
    const char* name;
    std::string content;
    std::string saved;
  };
  const Case cases[] = {
      {"NineLines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n-1\r\n"},
      {"OutOfRangeValues",
       "-2\r\n36000000\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n",
       "-1\r\n-1\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("kiroku.dat", c.content);
    RecordTable table;
    EXPECT_FALSE(LoadRecordTable(table).has_value());
    EXPECT_EQ(ReadBytes("kiroku.dat"), c.content);
    SaveRecordTable(table);
    EXPECT_EQ(ReadBytes("kiroku.dat"), c.saved);
  }
}

TEST_F(RecordFileTest, SaveReplacesALongerFileAndLoadsBack) {
  WriteBytes("kiroku.dat", std::string(5000, '7') + "\r\n" + "junk");
  const RecordTable table{0, 1, 59, 60, 3599, 3600, 35999999, N, N, 42};
  SaveRecordTable(table);
  EXPECT_EQ(ReadBytes("kiroku.dat"), RecordLines(table));
  RecordTable loaded;
  EXPECT_FALSE(LoadRecordTable(loaded).has_value());
  EXPECT_EQ(loaded, table);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

// A folder in the way of the save: neither replaced nor entered. (Other
// names that are not regular files, which POSIX has, are in
// special_file_test.cpp.)
TEST_F(RecordFileTest, KirokuDatThatIsADirectoryIsLeftAlone) {
  ASSERT_TRUE(std::filesystem::create_directory("kiroku.dat"));
  RecordTable table;
  table.fill(NoRecord);
  EXPECT_THROW(UpdateBestTime(table, 0, 5), FileError);
  EXPECT_TRUE(std::filesystem::is_empty("kiroku.dat"));
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

struct UpdateCase {
  const char* name;
  std::int32_t sizeIndex;
  std::int32_t entry;    // before the update
  std::int32_t seconds;  // the measured time
  bool stored;           // entry becomes seconds and the file is rewritten
};

std::ostream& operator<<(std::ostream& out, const UpdateCase& c) {
  return out << c.name;
}

const UpdateCase kUpdateCases[] = {
    {"NoRecordTakesZero", 0, N, 0, true},
    {"NoRecordTakesTheLongest", 9, N, MaxRecordSeconds, true},
    {"SmallerReplaces", 4, 100, 99, true},
    {"SmallerReplacesAtTheLastIndex", 9, 100, 0, true},
    {"EqualKeeps", 4, 100, 100, false},
    {"LargerKeeps", 4, 100, 101, false},
    {"EqualZeroKeeps", 0, 0, 0, false},
    {"NegativeTimeIsNoMeasurement", 4, 100, -5, false},
    {"MinusOneIsNoMeasurement", 4, 100, -1, false},
    {"TooLongIsNoMeasurement", 4, N, MaxRecordSeconds + 1, false},
};

class UpdateBestTimeTest : public ScratchDirectoryTest,
                           public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateBestTimeTest, StoresAndSavesOnlyABetterTime) {
  const UpdateCase& c = GetParam();
  RecordTable table{11, 22, 33, 44, 55, 66, 77, 88, 99, 111};
  table[static_cast<std::size_t>(c.sizeIndex)] = c.entry;
  // The file differs from the table, so that a save shows.
  const std::string before =
      "5\r\n5\r\n5\r\n5\r\n5\r\n5\r\n5\r\n5\r\n5\r\n5\r\n";
  WriteBytes("kiroku.dat", before);

  RecordTable expected = table;
  if (c.stored) expected[static_cast<std::size_t>(c.sizeIndex)] = c.seconds;
  UpdateBestTime(table, c.sizeIndex, c.seconds);

  EXPECT_EQ(table, expected);
  EXPECT_EQ(ReadBytes("kiroku.dat"), c.stored ? RecordLines(expected) : before);
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kiroku.dat"});
}

INSTANTIATE_TEST_SUITE_P(Entries, UpdateBestTimeTest,
                         ::testing::ValuesIn(kUpdateCases), testing::RowName);

TEST_F(RecordFileTest, UpdateRejectsASizeIndexOutsideTheTable) {
  RecordTable table;
  table.fill(N);
  EXPECT_THROW(UpdateBestTime(table, -1, 5), std::out_of_range);
  EXPECT_THROW(UpdateBestTime(table, kSizeCount, 5), std::out_of_range);
  EXPECT_FALSE(ReadBytes("kiroku.dat").has_value());
}

}  // namespace
}  // namespace dorvane::testing
