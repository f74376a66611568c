// The progress bar's line: what it shows on a wide terminal, what it gives
// up on a narrow one, and that it always fits.
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace dorvane::cli {
namespace {

using std::chrono::seconds;

TEST(ProgressBarLine, FillsTheTerminalAndGivesUpPartsInOrder) {
  const std::string label = "pass 1/2 arctan(1/5)";
  const struct {
    std::size_t columns;
    std::optional<seconds> rest;
    std::int64_t done;
    const char* head;  // what stands before the bar
    const char* percent;
  } rows[] = {
      {199, seconds(48), 42, "pass 1/2 arctan(1/5) 1:05 (~0:48 left) ", " 42%"},
      {79, seconds(48), 42, "pass 1/2 arctan(1/5) 1:05 (~0:48 left) ", " 42%"},
      {79, std::nullopt, 0, "pass 1/2 arctan(1/5) 1:05 ", "  0%"},
      {79, seconds(3725), 1, "pass 1/2 arctan(1/5) 1:05 (~1:02:05 left) ",
       "  1%"},
      {45, seconds(48), 42, "pass 1/2 arctan(1/5) 1:05 ", " 42%"},
      {39, seconds(48), 42, "pass 1/2 arctan(1/5) ", " 42%"},
      {24, seconds(48), 100, "", "100%"},
      {12, seconds(48), 100, "", "100%"},
  };
  for (const auto& row : rows) {
    const std::string line = ProgressBar::Line(label, seconds(65), row.rest,
                                               row.done, 100, row.columns);
    SCOPED_TRACE(line);
    EXPECT_EQ(line.size(), row.columns) << "the whole width";
    EXPECT_TRUE(line.starts_with(std::string(row.head) + "["));
    EXPECT_TRUE(line.ends_with(std::string("] ") + row.percent));
    // The bar between the brackets, filled by the share done.
    const std::size_t open = line.find('[');
    const std::string bar = line.substr(open + 1, line.rfind(']') - open - 1);
    const auto filled =
        static_cast<std::size_t>(std::count(bar.begin(), bar.end(), '#'));
    EXPECT_EQ(filled, static_cast<std::size_t>(row.done) * bar.size() / 100);
    EXPECT_EQ(bar.find('#', filled), std::string::npos)
        << "filled from the left";
  }
  // No room for a bar: the share alone, or nothing.
  EXPECT_EQ(ProgressBar::Line(label, seconds(1), {}, 50, 100, 6), " 50%");
  EXPECT_EQ(ProgressBar::Line(label, seconds(1), {}, 50, 100, 3), "");
  // Steps beyond the estimate are a full bar.
  EXPECT_TRUE(
      ProgressBar::Line("", seconds(1), {}, 130, 100, 40).ends_with("] 100%"));
}

}  // namespace
}  // namespace dorvane::cli
