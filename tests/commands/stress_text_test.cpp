// The stress test's lines.
#include "commands/stress_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Compares the lines for the clock, the status, an error and the summary with exact strings. The
// values are filled in by hand, so no computation runs and each wording can be chosen freely.
TEST(StressText, ClockCutsToTheSecondAndPadsMinutesAndSeconds) {
  EXPECT_EQ(StressClockText(milliseconds(999)), "0:00:00");
  EXPECT_EQ(StressClockText(seconds(62)), "0:01:02");
  // Hours are not padded and may have two digits: 36000 s is 10 hours, 59 * 60 s is 59 minutes,
  // and 9 s remain.
  EXPECT_EQ(StressClockText(seconds(36000 + 59 * 60 + 9)), "10:59:09");
}

TEST(StressText, StatusGivesElapsedRunsAndErrors) {
  EXPECT_EQ(StressStatusText({seconds(12), 34, 0}),
            "stress 0:00:12: 34 runs, 0 errors");
  // Runs and errors each choose between singular and plural, and zero takes the plural.
  EXPECT_EQ(StressStatusText({seconds(3600), 1, 1}),
            "stress 1:00:00: 1 run, 1 error");
}

TEST(StressText, ErrorNamesThreadProcessorMomentAndDigit) {
  StressError error;
  error.thread = 3;
  error.run = 17;
  error.processors = {5};
  // This is 1 minute and 2.045 seconds; an error's moment keeps the milliseconds that the clock
  // text cuts off.
  error.sinceStart = milliseconds(62'045);
  error.firstWrongDigit = 123457;
  EXPECT_EQ(StressErrorText(error),
            "WRONG RESULT: thread 3 on processor 5 at 0:01:02.045 (its run "
            "17): first wrong digit at decimal place 123457");
  error.processors = {2, 5};
  EXPECT_NE(StressErrorText(error).find(" on processors 2, 5 at "),
            std::string::npos);
  // An empty list still gives a readable phrase.
  error.processors = {};
  EXPECT_NE(StressErrorText(error).find(" on an unknown processor at "),
            std::string::npos);
}

TEST(StressText, SummaryHasAHeadingALinePerThreadAndATotal) {
  StressSummary summary;
  summary.end = StressEnd::Stopped;
  summary.method = "machin";
  summary.digitCount = 100000;
  summary.elapsed = seconds(20);
  // The rates are printed as given, with one decimal: 33.04 becomes 33.0 and 36.0 keeps its zero.
  summary.threads = {{12, 0, 36.0}, {11, 1, 33.04}};
  summary.runs = 23;
  summary.errors = 1;
  EXPECT_EQ(StressSummaryLines(summary),
            (std::vector<std::string>{
                "stress test: machin, 100000 digits, 0:00:20, interrupted",
                "thread 0: 12 runs, 0 errors, 36.0 runs/min",
                "thread 1: 11 runs, 1 error, 33.0 runs/min",
                "all threads: 23 runs, 1 error"}));
  // The kind of end shows in the last words of the heading.
  summary.end = StressEnd::TimeUp;
  EXPECT_TRUE(StressSummaryLines(summary)[0].ends_with(", time up"));
  summary.end = StressEnd::FirstError;
  EXPECT_TRUE(
      StressSummaryLines(summary)[0].ends_with(", stopped at the first error"));
}

}  // namespace
}  // namespace dorvane
