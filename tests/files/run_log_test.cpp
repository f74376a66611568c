// The run log: the bytes of one line and how it is added to "pi.log".
#include "files/run_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/file_error.h"
#include "tests/files/iconv_cp932.h"
#include "tests/support/environment.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

// Saturday 19 June 1999 14:21:01 and Monday 3 January 2000 09:05:07 in the
// time zone the tests set, nine hours east of UTC.
constexpr const char* kZone = "JST-9";
// In a POSIX zone string the minus sign means east of UTC. This moment is 05:21:01 UTC, and nine
// hours more give the 14:21:01 expected in the lines.
constexpr std::time_t kJune1999 = 929769661;
constexpr std::time_t kJanuary2000 = 946857907;

// Fixes the time zone for each test as well as the directory, since the date in a log line is
// local time and would otherwise depend on the machine running the tests.
class RunLogTest : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    zone_.emplace(kZone);
  }
  // Undoes SetUp in reverse order: the zone object goes first, then the directory.
  void TearDown() override {
    zone_.reset();
    ScratchDirectoryTest::TearDown();
  }

 private:
  // Optional so that the object lives from SetUp to TearDown and not as long as the fixture.
  std::optional<testing::ScopedTimeZone> zone_;
};

struct WorkedExample {
  const char* name;
  std::int32_t digitCount, hours, minutes, seconds;
  std::time_t start;
  const char* line;  // UTF-8, without the line end
};

// GoogleTest prints a parameter with this operator when a test fails; without it, it would show
// the raw bytes of the struct. It must stay in the struct's namespace to be found.
std::ostream& operator<<(std::ostream& out, const WorkedExample& c) {
  return out << c.name;
}

// WithParamInterface adds only GetParam. TestWithParam would bring in a second Test base beside
// the one RunLogTest already has.
class RunLogExampleTest : public RunLogTest,
                          public ::testing::WithParamInterface<WorkedExample> {
};

TEST_P(RunLogExampleTest, FirstLineCreatesTheLog) {
  const WorkedExample& c = GetParam();
  AppendRunLog(c.digitCount, c.hours, c.minutes, c.seconds, c.start);
  const std::string expected = IconvCp932(c.line) + "\r\n";
  // In CP932 the Japanese characters take two bytes each: 49 bytes up to the date, 24 for the date
  // and 2 for CR LF. The widths hold for both examples.
  EXPECT_EQ(expected.size(), 75u);
  EXPECT_EQ(ReadBytes("pi.log"), expected);
  // The log is the only file left behind, with no helper file beside it.
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.log"});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunLogExampleTest,
    ::testing::Values(
        WorkedExample{"FiftyThousand", 50000, 1, 6, 40, kJune1999,
                      "   50000桁を 1時間 06分 40秒で計算しました。日時 Sat "
                      "Jun 19 14:21:01 1999"},
        WorkedExample{"HundredThousand", 100000, 12, 30, 0, kJanuary2000,
                      "  100000桁を12時間 30分 00秒で計算しました。日時 Mon "
                      "Jan 03 09:05:07 2000"}),
    testing::RowName);

struct FieldCase {
  const char* name;
  std::int32_t digitCount, hours, minutes, seconds;
  const char* head;  // UTF-8: the line up to "で"
};

std::ostream& operator<<(std::ostream& out, const FieldCase& c) {
  return out << c.name;
}

class RunLogFieldTest : public RunLogTest,
                        public ::testing::WithParamInterface<FieldCase> {};

// Checks the text alone, without a file. The start is the same in each row, so only the part in
// head varies.
TEST_P(RunLogFieldTest, LineBytes) {
  const FieldCase& c = GetParam();
  const std::string expected =
      IconvCp932(std::string(c.head) + "で計算しました。日時 ") +
      "Sat Jun 19 14:21:01 1999\r\n";
  EXPECT_EQ(RunLogLine(c.digitCount, c.hours, c.minutes, c.seconds, kJune1999),
            expected);
}

// Minutes and seconds get a zero in front whenever they are below ten, negative values included:
// -5 gives "0-5" and -12 gives "0-12", where a padded "%02d" would give "-5" and "-12". Hours are
// padded with a blank to two places and the digit count to eight; longer numbers widen the line
// and are not cut.
INSTANTIATE_TEST_SUITE_P(
    Fields, RunLogFieldTest,
    ::testing::Values(FieldCase{"MinutesZero", 10000, 0, 0, 1,
                                "   10000桁を 0時間 00分 01秒"},
                      FieldCase{"MinutesNine", 10000, 0, 9, 1,
                                "   10000桁を 0時間 09分 01秒"},
                      FieldCase{"MinutesTen", 10000, 0, 10, 1,
                                "   10000桁を 0時間 10分 01秒"},
                      FieldCase{"MinutesFiftyNine", 10000, 0, 59, 1,
                                "   10000桁を 0時間 59分 01秒"},
                      FieldCase{"MinutesNegative", 10000, 0, -5, 1,
                                "   10000桁を 0時間 0-5分 01秒"},
                      FieldCase{"SecondsZero", 10000, 0, 1, 0,
                                "   10000桁を 0時間 01分 00秒"},
                      FieldCase{"SecondsNine", 10000, 0, 1, 9,
                                "   10000桁を 0時間 01分 09秒"},
                      FieldCase{"SecondsTen", 10000, 0, 1, 10,
                                "   10000桁を 0時間 01分 10秒"},
                      FieldCase{"SecondsFiftyNine", 10000, 0, 1, 59,
                                "   10000桁を 0時間 01分 59秒"},
                      FieldCase{"SecondsNegative", 10000, 0, 1, -12,
                                "   10000桁を 0時間 01分 0-12秒"},
                      FieldCase{"HoursTwelve", 10000, 12, 1, 1,
                                "   10000桁を12時間 01分 01秒"},
                      FieldCase{"HoursHundredWidens", 10000, 100, 1, 1,
                                "   10000桁を100時間 01分 01秒"},
                      FieldCase{"DigitCountHundredThousand", 100000, 0, 0, 0,
                                "  100000桁を 0時間 00分 00秒"},
                      FieldCase{"DigitCountNineDigitsWidens", 123456789, 0, 0,
                                0, "123456789桁を 0時間 00分 00秒"}),
    testing::RowName);

TEST_F(RunLogTest, EarlierContentStaysByteForByte) {
  // Earlier lines, and a last line cut short without its line end: it gets
  // its end, and the new lines start lines of their own.
  const std::string earlier =
      RunLogLine(20000, 0, 1, 2, kJune1999) + std::string("\x82\xa0xyz", 5);
  WriteBytes("pi.log", earlier);
  AppendRunLog(30000, 2, 3, 4, kJanuary2000);
  AppendRunLog(40000, 0, 0, 7, kJune1999);
  // The missing CR LF is added once, by the first append; the second finds a finished line and
  // adds only its own.
  EXPECT_EQ(ReadBytes("pi.log"), earlier + "\r\n" +
                                     RunLogLine(30000, 2, 3, 4, kJanuary2000) +
                                     RunLogLine(40000, 0, 0, 7, kJune1999));
}

TEST_F(RunLogTest, TheDateIsTheStartDate) {
  // Started on 19 June 23:59:50; the line shows that day whatever the end.
  AppendRunLog(10000, 0, 0, 20, 929804390);
  const std::string bytes = ReadBytes("pi.log").value_or("");
  ASSERT_EQ(bytes.size(), 75u);
  // The date begins after the 49 bytes before it. A run of 20 seconds from 23:59:50 ends at
  // 00:00:10 on 20 June, so a date taken at the end would show the wrong day.
  EXPECT_EQ(bytes.substr(49), "Sat Jun 19 23:59:50 1999\r\n");
}

TEST_F(RunLogTest, UnwritableLogIsReported) {
  ASSERT_TRUE(std::filesystem::create_directory("pi.log"));
  try {
    AppendRunLog(10000, 0, 0, 1, kJune1999);
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    // The message is the file name, a colon and the system's own text for the error.
    EXPECT_EQ(std::string(error.what()), "pi.log: Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_empty("pi.log"));
}

}  // namespace
}  // namespace dorvane::testing
