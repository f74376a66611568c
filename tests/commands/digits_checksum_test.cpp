// The digits' checksum against the value published for a million digits of
// pi, with the digits from the independent MPFR reference.
#include "commands/digits_checksum.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/pi_reference.h"

namespace dorvane {
namespace {

TEST(DigitsSha256, OfAMillionDecimalsIsThePublishedValue) {
  std::string decimals;
  try {
    decimals = testing::PiDecimals(1'000'000);
  } catch (const std::out_of_range& error) {
    // A build that reads the reference from its fixture file holds fewer.
    GTEST_SKIP() << error.what();
  }
  const std::string checksum = DigitsSha256(decimals);
  ASSERT_EQ(checksum.size(), 64u);
  EXPECT_EQ(checksum.substr(0, 8), "dd382ef6");
  EXPECT_EQ(checksum.substr(56), "eb5fc839");
  EXPECT_EQ(DigitsSha256OfResultText("3." + decimals + "e0"), checksum);
}

TEST(DigitsSha256, HashesTheHeadAndTheDecimalsOnly) {
  // sha256sum of the bytes "3.14159", checked with the shell's tool.
  EXPECT_EQ(DigitsSha256("14159"),
            "c0740dd25c9de39b9c8d5ab452e8b69bcc0bf86f2a60ed7e527e79d0a3035852");
  EXPECT_EQ(DigitsSha256OfResultText("3.14159e0"), DigitsSha256("14159"));
  EXPECT_EQ(DigitsSha256OfResultText("3.e0"), DigitsSha256(""));
}

TEST(DigitsSha256, RefusesTextsThatAreNotAResult) {
  for (const char* text : {"", "3.", "e0", "3.1415", "4.1415e0", "3,1415e0",
                           "3.14 15e0", "3.1415e1", "3.1415e0\r\n"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(DigitsSha256OfResultText(text), std::invalid_argument);
  }
}

}  // namespace
}  // namespace dorvane

// A result that streams out in pieces, cut anywhere (also inside the end
// marker), gives the checksum of the whole text.
TEST(DigitsSha256Stream, AnyCutGivesTheChecksumOfTheWhole) {
  const std::string text = "3.14159265358979323846e0";
  const std::string whole = dorvane::DigitsSha256OfResultText(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t step : {1u, 3u, 100u}) {
      dorvane::DigitsSha256Stream stream;
      stream.Add(std::string_view(text).substr(0, cut));
      for (std::size_t i = cut; i < text.size(); i += step) {
        stream.Add(std::string_view(text).substr(i, step));
      }
      EXPECT_EQ(stream.Finish(), whole) << "cut " << cut << ", step " << step;
    }
  }
}
