// RenderDecimal: the head and exponent made of the integer word, four digits
// for every further word, the end marker, and nothing written past the NUL.
// The text of pi itself is checked with the series passes.
#include "engine/render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/machin/fixed_decimal.h"
#include "tests/support/row_name.h"

namespace dorvane {
namespace {

constexpr char kUnwritten = '\x7f';

struct RenderCase {
  const char* name;
  std::int32_t wordCount;
  std::int32_t digitsPerWord;
  std::vector<Word> number;  // may hold more words than wordCount
  const char* text;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const RenderCase kRenderCases[] = {
    // Integer words: head and exponent.
    {"IntegerWord0", 2, 4, {0, 1234}, "0.1234e0"},
    {"IntegerWord3", 2, 4, {3, 1415}, "3.1415e0"},
    {"IntegerWord10", 2, 4, {10, 1234}, "1.01234e1"},
    {"IntegerWord31", 2, 4, {31, 4159}, "3.14159e1"},
    {"IntegerWord100", 2, 4, {100, 1}, "1.000001e2"},
    {"IntegerWord1000", 2, 4, {1000, 1234}, "1.0001234e3"},
    {"IntegerWord3141", 2, 4, {3141, 5926}, "3.1415926e3"},
    {"IntegerWord9999", 2, 4, {9999, 9999}, "9.9999999e3"},
    // Fractional words keep their leading zeros.
    {"FractionalWords7And0And9999", 4, 4, {3, 7, 0, 9999}, "3.000700009999e0"},
    {"FractionalWordsAfterFourDigitHead", 4, 4, {1000, 7, 0, 9999},
     "1.000000700009999e3"},
    // The integer word alone.
    {"WordCount1", 1, 4, {3}, "3.e0"},
    {"WordCount1IntegerWord0", 1, 4, {0}, "0.e0"},
    {"WordCount1FourDigitHead", 1, 4, {3141}, "3.141e3"},
    // Words from wordCount on are never rendered, whatever they hold.
    {"GuardWordsOfZeros", 3, 4, {3, 1415, 9265, 0, 0}, "3.14159265e0"},
    {"GuardWordsOf9999", 3, 4, {3, 1415, 9265, 9999, 9999}, "3.14159265e0"},
    {"GuardWordsThatWouldRoundUp", 3, 4, {3, 9999, 9999, 5000, 0},
     "3.99999999e0"},
    // Two digits a word (base 100).
    {"TwoDigitsPerWord", 3, 2, {31, 41, 5}, "3.14105e1"},
    {"TwoDigitsPerWordSmallHead", 3, 2, {3, 14, 15}, "3.1415e0"},
};
// clang-format on

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, WritesTheTableText) {
  const RenderCase& c = GetParam();
  std::string buffer(
      static_cast<std::size_t>(c.digitsPerWord * c.wordCount + 4 + 16),
      kUnwritten);
  RenderDecimal(c.wordCount, c.digitsPerWord, c.number.data(), buffer.data());
  const std::size_t length = buffer.find('\0');
  ASSERT_NE(length, std::string::npos) << "no NUL written";
  EXPECT_EQ(buffer.substr(0, length), c.text);
  EXPECT_EQ(buffer.substr(length + 1),
            std::string(buffer.size() - length - 1, kUnwritten))
      << "bytes after the NUL were written";
}

// The smallest buffer the contract allows, digitsPerWord * wordCount + 4
// bytes, on the heap: the longest text (a four-digit integer word) fills it
// exactly, and the sanitizer build would catch a write past it.
TEST_P(RenderTest, FitsTheSmallestBuffer) {
  const RenderCase& c = GetParam();
  const std::size_t size =
      static_cast<std::size_t>(c.digitsPerWord * c.wordCount + 4);
  const auto buffer = std::make_unique<char[]>(size);
  RenderDecimal(c.wordCount, c.digitsPerWord, c.number.data(), buffer.get());
  EXPECT_EQ(std::string(buffer.get()), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderTest, ::testing::ValuesIn(kRenderCases),
                         testing::RowName);

// The text for pi's sum at a supported digit count fits the buffer the
// compute command allocates, and the rest of that buffer stays as it was.
TEST(RenderPiSizedTest, LeavesTheRestOfTheCommandBufferAlone) {
  constexpr std::int32_t kDigits = 10000;
  std::vector<Word> number(kDigits / 4 + 3, 9999);
  number[0] = 3;
  std::string buffer(static_cast<std::size_t>(ResultTextBufferSize(kDigits)),
                     kUnwritten);
  RenderDecimal(kDigits / 4 + 1, 4, number.data(), buffer.data());
  const std::string expected = "3." + std::string(kDigits, '9') + "e0";
  EXPECT_EQ(buffer.compare(0, expected.size(), expected), 0);
  ASSERT_EQ(buffer[expected.size()], '\0');
  EXPECT_EQ(buffer.substr(expected.size() + 1),
            std::string(buffer.size() - expected.size() - 1, kUnwritten));
}

// Any digit count: exactly digitCount decimals, the last word cut after
// the decimals that belong to the count.
TEST(RenderPiTest, PrintsExactlyTheDigitCount) {
  struct Row {
    std::int32_t digitCount;
    std::string ending;  // the text's last decimals and exponent
  };
  // Words 1, 2, ... hold 1001, 1002, ...: the last printed word of 1001
  // decimals is word 251, "1251", of which only "1" is printed.
  for (const Row& row :
       {Row{1000, "1250e0"}, Row{1001, "12501e0"}, Row{1002, "125012e0"},
        Row{1003, "1250125e0"}, Row{1004, "12501251e0"}}) {
    SCOPED_TRACE("digit count " + std::to_string(row.digitCount));
    SeriesArrays arrays = AllocateSeriesArrays(row.digitCount);
    arrays.sum[0] = 3;
    for (std::int32_t k = 1; k <= arrays.last; ++k) {
      arrays.sum[k] = static_cast<Word>(1000 + k);
    }
    const std::string text(RenderPi(arrays, row.digitCount).get());
    EXPECT_EQ(text.size(), static_cast<std::size_t>(row.digitCount) + 4);
    EXPECT_EQ(text.substr(0, 6), "3.1001");
    EXPECT_EQ(text.substr(text.size() - row.ending.size()), row.ending);
  }
}

}  // namespace
}  // namespace dorvane
