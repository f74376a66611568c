// Text helpers: the date text, two-digit minutes and seconds, Shift-JIS.
#include "files/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/files/iconv_cp932.h"
#include "tests/support/environment.h"
#include "tests/support/row_name.h"
#include "tests/support/zoned_time_case.h"

namespace dorvane::testing {
namespace {

// Sets TZ for one test and restores the old setting afterwards.
using TimeZone = testing::ScopedTimeZone;

// TZ strings count hours west of UTC, so "JST-9" lies nine hours east. 946857907 + 9 * 3600 =
// 946890307, which is why the Tokyo row with the smaller reading expects the same text as the UTC
// row "ZeroPaddedDay".
const ZonedTimeCase kDateCases[] = {
    {"Epoch", "UTC0", 0, "Thu Jan 01 00:00:00 1970\n"},
    {"BeforeTheEpoch", "UTC0", -1, "Wed Dec 31 23:59:59 1969\n"},
    {"ZeroPaddedDay", "UTC0", 946890307, "Mon Jan 03 09:05:07 2000\n"},
    {"ZeroPaddedDayInTokyo", "JST-9", 946857907, "Mon Jan 03 09:05:07 2000\n"},
    {"SameInstantInTokyo", "JST-9", 946890307, "Mon Jan 03 18:05:07 2000\n"},
    {"TwoDigitDay", "JST-9", 929769661, "Sat Jun 19 14:21:01 1999\n"},
    {"LocalDayBeforeUtcDay", "EST5", 946857907, "Sun Jan 02 19:05:07 2000\n"},
    {"LastSecondOfAYear", "UTC0", 1704067199, "Sun Dec 31 23:59:59 2023\n"},
    {"LeapDay", "UTC0", 1709208000, "Thu Feb 29 12:00:00 2024\n"},
    {"FiveDigitYear", "UTC0", 253402300800, "Sat Jan 01 00:00:00 10000\n"},
};

class DateTextTest : public ::testing::TestWithParam<ZonedTimeCase> {};

TEST_P(DateTextTest, Text) {
  const ZonedTimeCase& c = GetParam();
  // Must be set before DateText is called and live until the comparison is done, since the text
  // depends on the zone in force.
  TimeZone zone(c.zone);
#ifdef _WIN32
  // Windows' C library has local times from 1970 to the end of 3000 only.
  if (c.t < 0 || c.t > 32535215999) {
    // Of the table's rows, -1 and 253402300800 end here; the others go on to the comparison.
    EXPECT_THROW(DateText(c.t), std::out_of_range);
    return;
  }
#endif
  EXPECT_EQ(DateText(c.t), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Readings, DateTextTest,
                         ::testing::ValuesIn(kDateCases), testing::RowName);

// Every weekday and month name, and every day of the month, against the C
// library's own date in the "C" locale, over readings spread across years.
TEST(DateText, AgreesWithStrftimeInTheCLocale) {
  TimeZone zone("JST-9");
  std::setlocale(LC_TIME, "C");
  // Each step is a day, an hour and seven seconds (90007 s), so weekday, date and time of day all
  // move on: 1054 readings from the start of 1999 on.
  for (std::time_t t = 915148800; t < 915148800 + 3LL * 366 * 86400;
       t += 86400 + 3607) {
    // The result points to storage that a later localtime call may overwrite, so it is formatted
    // into expected before DateText runs.
    const std::tm* local = std::localtime(&t);
    ASSERT_NE(local, nullptr);
    char expected[64];
    std::strftime(expected, sizeof expected, "%a %b %d %H:%M:%S %Y\n", local);
    ASSERT_EQ(DateText(t), expected) << "t = " << t;
    // 24 characters and the newline, as long as the year has four digits; the year 10000 in the
    // table above makes it 26.
    ASSERT_EQ(DateText(t).size(), 25u);
  }
}

// The names are the program's own; the locale never changes them.
TEST(DateText, EnglishNamesUnderAnotherLocale) {
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8",
                           "ja_JP.SJIS", "es_ES.UTF-8", "ru_RU.UTF-8"}) {
    // A locale that is not installed gives null and changes nothing, so the loop stops at the
    // first one that really took effect.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no non-English locale installed";
  TimeZone zone("UTC0");
  const std::string text = DateText(946890307);
  // Put back before the check, so that neither its message nor a later test in this process runs
  // under the foreign locale.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(text, "Mon Jan 03 09:05:07 2000\n") << "locale " << found;
}

TEST(DateText, ReadingWithoutALocalTimeIsRejected) {
  TimeZone zone("UTC0");
  // With a 64-bit time_t this is some 292 billion years ahead, more than the int year of std::tm
  // can hold.
  EXPECT_THROW(DateText(std::numeric_limits<std::time_t>::max()),
               std::out_of_range);
}

// Two digits are the least, not the most: 123 stays "123". The sign is not counted as a digit, so
// -1 gives "-01", where printf's "%02d" would give "-1".
struct TwoDigitCase {
  std::int32_t value;
  const char* expected;
};

class TwoDigitTextTest : public ::testing::TestWithParam<TwoDigitCase> {};

TEST_P(TwoDigitTextTest, Text) {
  EXPECT_EQ(TwoDigitText(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TwoDigitTextTest,
    ::testing::Values(TwoDigitCase{0, "00"}, TwoDigitCase{1, "01"},
                      TwoDigitCase{5, "05"}, TwoDigitCase{9, "09"},
                      TwoDigitCase{10, "10"}, TwoDigitCase{40, "40"},
                      TwoDigitCase{59, "59"}, TwoDigitCase{60, "60"},
                      TwoDigitCase{123, "123"}, TwoDigitCase{-1, "-01"},
                      TwoDigitCase{-5, "-05"}, TwoDigitCase{-61, "-61"},
                      TwoDigitCase{INT32_MAX, "2147483647"},
                      TwoDigitCase{INT32_MIN, "-2147483648"}),
    [](const auto& row) {
      // Test names may hold no minus sign, so -5 becomes "Minus5" and stays distinct from
      // "Value5". Widening comes before negating because -INT32_MIN does not fit in 32 bits.
      const std::int32_t v = row.param.value;
      return (v < 0 ? "Minus" : "Value") +
             std::to_string(v < 0 ? -static_cast<long long>(v) : v);
    });

// Each character of the table against the C library's CP932 converter.
TEST(ToShiftJis, EveryKnownCharacterMatchesIconv) {
  const auto table = ShiftJisCharacters();
  ASSERT_FALSE(table.empty());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const char32_t code = table[i].codePoint;
    if (i > 0) {
      // Strictly ascending, so a code point listed twice fails as well as one out of order.
      EXPECT_LT(table[i - 1].codePoint, code);
    }
    std::string utf8;
    // UTF-8 by hand, for U+0080 to U+FFFF only: an entry outside that range would need a one-byte
    // or four-byte form added here. U+03C0 gives CF 80; U+6841 gives E6 A1 81.
    if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
    } else {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
    const std::string bytes{static_cast<char>(table[i].lead),
                            static_cast<char>(table[i].trail)};
    // The table is checked against iconv first and the conversion against the table second, so a
    // failure shows whether the data or the lookup is off.
    EXPECT_EQ(bytes, IconvCp932(utf8))
        << "U+" << std::hex << static_cast<unsigned>(code);
    EXPECT_EQ(ToShiftJis(utf8), bytes)
        << "U+" << std::hex << static_cast<unsigned>(code);
  }
}

// A character without a table entry makes ToShiftJis throw, so a new text here may need new
// entries first.
TEST(ToShiftJis, ProgramTextsMatchIconv) {
  for (const char* text : {"桁を",
                           "時間",
                           "分",
                           "秒",
                           "で計算しました。日時 ",
                           "円周率",
                           "計算結果をpi.datに出力しました。",
                           "計算開始日時：",
                           "  -- まだ未計算です。",
                           "      ５の除算を終了。",
                           "  ２３９の除算を終了。",
                           "桁数を設定してください。",
                           "計算が終了しました。",
                           "万桁",
                           "マチンの公式",
                           "π=",
                           "(Tはtan-1)",
                           "を利用して",
                           "求める桁数",
                           "計算",
                           "記録",
                           "終了",
                           "ＭＳ 明朝",
                           "ＭＳ Ｐゴシック",
                           "計算します "}) {
    EXPECT_EQ(ToShiftJis(text), IconvCp932(text)) << text;
  }
}

TEST(ToShiftJis, AsciiPassesThrough) {
  std::string ascii;
  // Starts at 0, so a NUL byte in the middle of a text must pass through too and not end it.
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(ToShiftJis(ascii), ascii);
  EXPECT_EQ(ToShiftJis(""), "");
}

struct BadText {
  const char* name;
  std::string utf8;
};

class ToShiftJisRejectsTest : public ::testing::TestWithParam<BadText> {};

TEST_P(ToShiftJisRejectsTest, Throws) {
  EXPECT_THROW(ToShiftJis(GetParam().utf8), std::invalid_argument);
}

// The first three are well-formed but have no entry; the rest are malformed. "OverlongKanji" would
// decode to U+6841, which the table does have, so only a check of the encoding itself rejects it.
// Likewise C0 AF would decode to a plain slash, and F4 90 80 80 to U+110000.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToShiftJisRejectsTest,
    ::testing::Values(BadText{"UnknownKanji", "桁を漢字"},
                      BadText{"LatinLetter", "caf\xc3\xa9"},
                      BadText{"Emoji", "\xf0\x9f\x98\x80"},
                      BadText{"TruncatedSequence", "ab\xe6\xa1"},
                      BadText{"StrayContinuation", "\x80"},
                      BadText{"OverlongSlash", "\xc0\xaf"},
                      BadText{"OverlongKanji", "\xf0\x86\xa1\x81"},
                      BadText{"Surrogate", "\xed\xa0\x80"},
                      BadText{"BeyondUnicode", "\xf4\x90\x80\x80"},
                      BadText{"InvalidLeadByte", "\xff"}),
    testing::RowName);

TEST(ToShiftJis, ErrorNamesTheCharacter) {
  try {
    // C3 A9 decodes to 0x3 << 6 | 0x29 = 0xE9; the message must give the code point, padded to
    // four hex digits, not the raw bytes.
    ToShiftJis("x\xc3\xa9");
    FAIL() << "no error raised";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("U+00E9"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace dorvane::testing

// Plain decimal digits and nothing else; a value beyond the type is no
// value, not a wrapped one.
TEST(ParseDecimal, TakesPlainDigitsOnly) {
  struct Case {
    std::string_view text;
    // Optional, so that the number 0 and a rejected text stay apart.
    std::optional<std::int32_t> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1000", 1000},
      {"00042", 42},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dorvane::ParseDecimal<std::int32_t>(c.text), c.value)
        << "'" << c.text << "'";
  }
  // The limit follows the type asked for: 256 is refused here, where wrapping would have made it
  // 0.
  EXPECT_EQ(dorvane::ParseDecimal<std::uint8_t>("255"), 255);
  EXPECT_EQ(dorvane::ParseDecimal<std::uint8_t>("256"), std::nullopt);
}
