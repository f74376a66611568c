// The history's pictures as text: the series, the marks and the texts they
// must hold. tests/commands/check_svg.py parses the same pictures as XML.
#include "commands/history_plot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/plot_runs.h"

namespace dorvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::SampleRun;
using testing::SampleRuns;

// Checks the SVG strings that RunTimesSvg and BestTimesSvg return by searching them as plain text.
// Count tallies marker strings such as the series groups, and Element cuts out one group so that
// later searches see just that series. Several tests start from SampleRuns, and others build their
// own runs where a case needs exact numbers. The last test changes the locale of the whole process
// and puts the saved one back before it looks at the pictures.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The content of the n-th element that starts with `open` (such as
// "<g class=\"series\">"), up to the first `close` after it.
std::string Element(std::string_view text, std::string_view open,
                    std::string_view close, std::size_t n = 0) {
  std::size_t at = text.find(open);
  // The loop has to stop at npos: npos + 1 wraps to 0, and the search would start again from the
  // front and return a wrong element.
  for (; n > 0 && at != std::string_view::npos; --n) {
    at = text.find(open, at + 1);
  }
  // With n or fewer such elements the result is empty, so a HasSubstr check on it fails instead of
  // reading another element.
  if (at == std::string_view::npos) return {};
  // The result keeps `open` and leaves out `close`. If `close` is missing, end is npos and substr
  // simply takes the rest of the text.
  const std::size_t end = text.find(close, at);
  return std::string(text.substr(at, end - at));
}

TEST(RunTimesSvg, DrawsOneSeriesPerKernelThreadsAndMethodWithItsBestMarked) {
  const std::vector<PlotRun> runs = SampleRuns();
  const std::string svg = RunTimesSvg(runs, 10000);
  EXPECT_TRUE(
      svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "version=\"1.1\""));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  // avx2 1 thread, avx2 2 threads, a<b>&c, and chudnovsky's gmp.
  EXPECT_EQ(Count(svg, "<g class=\"series\">"), 4u);
  // Four marks for four series means one best run each; the unverified run has its own class and
  // is counted apart.
  EXPECT_EQ(Count(svg, "class=\"best\""), 4u);
  EXPECT_EQ(Count(svg, "class=\"unverified\""), 1u);
  // Seven runs of 10000 digits: six verified.
  EXPECT_EQ(Count(svg, "class=\"run\""), 6u);
  // The unverified 0.005 s run is not the best of its series: 0.012 s is.
  const std::string first = Element(svg, "<g class=\"series\">", "</g>");
  // The search is confined to the marked circle, so the mark itself must belong to run 3; finding
  // its title elsewhere in the series would not do.
  EXPECT_NE(Element(first, "<circle class=\"best\"", "</circle>")
                .find("run 3, 2026-05-01T12:00:00+09:00: 0.012000 s"),
            std::string::npos)
      << first;
  // The best of all, in words.
  EXPECT_THAT(svg, HasSubstr(">best: 0.002000 s</text>"));
  // The count 10000 is written with a comma between the thousands.
  EXPECT_THAT(svg, HasSubstr(">10,000 digits: total time of every run</text>"));
  EXPECT_THAT(svg, HasSubstr(">total time (seconds)</text>"));
  EXPECT_THAT(svg, HasSubstr(">avx2, 2 threads, machin</text>"));
  EXPECT_THAT(svg, HasSubstr(">gmp, 1 thread, chudnovsky</text>"));
}

TEST(RunTimesSvg, EscapesTheTextsItTakesFromTheHistory) {
  std::vector<PlotRun> runs = SampleRuns();
  // One kernel name covers both kinds of quote and a control character. XML 1.0 does not allow
  // \x01 even as a character reference, so a question mark has to take its place.
  runs.push_back(SampleRun(10000, 1000, "k'\"\x01", 1, "m"));
  const std::string svg = RunTimesSvg(runs, 10000);
  EXPECT_THAT(svg, HasSubstr(">a&lt;b&gt;&amp;c, 1 thread, machin</text>"));
  EXPECT_THAT(svg, HasSubstr(">k&apos;&quot;?, 1 thread, m</text>"));
  // The escaped legend alone would not show that the titles are escaped too, so the raw forms must
  // be absent from the whole picture.
  EXPECT_THAT(svg, Not(HasSubstr("a<b>")));
  EXPECT_THAT(svg, Not(HasSubstr("\x01")));
}

TEST(RunTimesSvg, SaysSoWhenNoRunHasTheCount) {
  const std::vector<PlotRun> runs = SampleRuns();
  // Neither count has a run among the samples, and zero must take the same path as an ordinary
  // count. The picture stays a complete SVG document with a message in place of the series.
  for (const std::int32_t digits : {20000, 0}) {
    const std::string svg = RunTimesSvg(runs, digits);
    EXPECT_EQ(Count(svg, "<g class=\"series\">"), 0u);
    EXPECT_THAT(svg, HasSubstr("class=\"empty\">No run of "));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
  }
  EXPECT_NE(RunTimesSvg({}, 20000).find(">No run of 20,000 digits in the "
                                        "history</text>"),
            std::string::npos);
}

TEST(RunTimesSvg, NamesHowManySeriesTheLegendHasNoRoomFor) {
  std::vector<PlotRun> runs;
  for (int k = 0; k < 20; ++k) {
    // A different kernel name for each run puts each run into a series of its own, which gives 20
    // series.
    const std::string kernel = std::to_string(k) + "k";
    runs.push_back(SampleRun(10000, 1000 + k, kernel.c_str(), 1, "machin"));
  }
  const std::string svg = RunTimesSvg(runs, 10000);
  EXPECT_EQ(Count(svg, "<g class=\"series\">"), 20u);
  // All 20 series are drawn, but 13 get a legend entry; the remaining 20 - 13 = 7 are named as a
  // number.
  EXPECT_EQ(Count(svg, "<g class=\"legend\">"), 13u);
  EXPECT_THAT(svg, HasSubstr(">and 7 more series</text>"));
}

// What a picture of many runs draws: every run up to the most, beyond it
// the fastest and slowest of each stretch of each series and each series'
// best verified run, numbered in order; and the picture names what it left
// out.
TEST(RunTimesSelection, KeepsFewRunsAndTheOnesThatMatter) {
  const std::int64_t most = kMaxDrawnRuns;
  for (const std::int64_t count :
       {std::int64_t{1}, most, most + 1, 3 * most + 7, 100 * most}) {
    SCOPED_TRACE(count);
    RunTimesSelection selection(count, 2);
    // Two series; times that go up and down; the fastest run of all
    // unverified, the best verified one in the middle, the slowest last.
    std::int64_t bestVerified = 0;
    for (std::int64_t i = 1; i <= count; ++i) {
      std::int64_t micro = 10'000 + (i * 7919) % 1000;
      bool verified = true;
      if (i == count / 3 + 1) micro = 1'000, verified = false;
      if (i == count / 2 + 1 && verified) micro = 2'000, bestVerified = i;
      if (i == count && count > 1) micro = 50'000;
      selection.Add(SampleRun(10000, micro, i % 2 ? "avx2" : "avx3", 1,
                              "machin", verified));
    }
    const std::vector<PlotRun> runs = selection.Take();
    if (count <= most) {
      ASSERT_EQ(static_cast<std::int64_t>(runs.size()), count);
    } else {
      EXPECT_LE(static_cast<std::int64_t>(runs.size()), most + 2);
      EXPECT_GE(static_cast<std::int64_t>(runs.size()), most / 2);
      if (count >= 3 * most) {
        EXPECT_LT(static_cast<std::int64_t>(runs.size()), count);
      }
    }
    for (std::size_t k = 1; k < runs.size(); ++k) {
      EXPECT_LT(runs[k - 1].number, runs[k].number);
    }
    const auto kept = [&](std::int64_t number) {
      return std::ranges::any_of(
          runs, [&](const PlotRun& run) { return run.number == number; });
    };
    EXPECT_TRUE(kept(count / 3 + 1)) << "the fastest";
    if (bestVerified != 0) {
      EXPECT_TRUE(kept(bestVerified)) << "the best";
    }
    EXPECT_TRUE(kept(count)) << "the slowest";
    const std::string svg = RunTimesSvg(runs, 10000, count);
    // Thousands grouped with commas, as the picture writes them.
    const auto grouped = [](std::int64_t value) {
      std::string text;
      for (int digit = 0; value > 0 || digit == 0; ++digit, value /= 10) {
        if (digit > 0 && digit % 3 == 0) text.insert(text.begin(), ',');
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
      }
      return text;
    };
    const auto drawn = static_cast<std::int64_t>(runs.size());
    if (drawn < count) {
      EXPECT_THAT(svg, HasSubstr("class=\"left-out\">" + grouped(count) +
                                 " runs: " + grouped(drawn) + " drawn, " +
                                 grouped(count - drawn) + " left out<"));
    } else {
      EXPECT_THAT(svg, Not(HasSubstr("left out")));
    }
    EXPECT_LE(Count(svg, "<circle"), 3 * runs.size());
  }
}

TEST(BestTimesSvg, DrawsEachMethodsBestVerifiedTimePerCountOnLogAxes) {
  const std::vector<PlotRun> runs = SampleRuns();
  const std::string svg = BestTimesSvg(runs);
  // Series here are split by method alone, so the samples that gave four series in the run times
  // picture for 10000 digits give two.
  EXPECT_EQ(Count(svg, "<g class=\"series\">"), 2u);
  EXPECT_EQ(Count(svg, "class=\"best\""), 0u);
  const std::string machin = Element(svg, "<g class=\"series\">", "</g>", 0);
  const std::string chudnovsky =
      Element(svg, "<g class=\"series\">", "</g>", 1);
  EXPECT_THAT(machin, HasSubstr("<title>machin</title>"));
  EXPECT_THAT(chudnovsky, HasSubstr("<title>chudnovsky</title>"));
  // machin: 10000 at its best verified 0.008 s, and 100000.
  EXPECT_EQ(Count(machin, "<circle class=\"run\""), 2u);
  EXPECT_THAT(machin, HasSubstr("machin, 10,000 digits: best 0.008000 s"));
  // One polyline joins the points of a method, however many counts it has.
  EXPECT_EQ(Count(machin, "<polyline"), 1u);
  // chudnovsky: three counts, the unverified 0.025 s left out.
  EXPECT_EQ(Count(chudnovsky, "<circle class=\"run\""), 3u);
  EXPECT_THAT(chudnovsky,
              HasSubstr("chudnovsky, 100,000 digits: best 0.030000 s"));
  // Whole decades on both axes: 10^4 .. 10^6 digits, 10^-3 .. 10^0 s.
  for (const char* label :
       {">10,000</text>", ">100,000</text>", ">1,000,000</text>",
        ">0.001</text>", ">0.01</text>", ">0.1</text>", ">1</text>",
        ">digits (logarithmic)</text>",
        ">best total time (seconds, logarithmic)</text>"}) {
    // Each label includes the closing bracket before it and the end tag after it, so ">1</text>"
    // cannot be satisfied by the label 0.1.
    EXPECT_THAT(svg, HasSubstr(label)) << label;
  }
}

TEST(BestTimesSvg, PlacesLargerCountsAndTimesFurtherRightAndHigher) {
  const std::vector<PlotRun> runs = {SampleRun(1000, 100, "k", 1, "m"),
                                     SampleRun(100000, 1'000'000, "k", 1, "m")};
  const std::string svg = BestTimesSvg(runs);
  // Element's result still starts with the attribute's name and quote, and sscanf needs the first
  // number at the front, so that prefix is cut off.
  const std::string points =
      Element(svg, "points=\"", "\"/>").substr(std::string("points=\"").size());
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // ASSERT rather than EXPECT, because with fewer than four numbers read the comparisons below
  // would work on the zeros set above.
  ASSERT_EQ(std::sscanf(points.c_str(), "%lf,%lf %lf,%lf", &x1, &y1, &x2, &y2),
            4)
      << points;
  EXPECT_LT(x1, x2);
  EXPECT_GT(y1, y2);  // SVG's y grows downwards
  // Two decades of digits span as much as two of four decades of seconds
  // span vertically: the scales are logarithmic.
  EXPECT_NEAR((x2 - x1) / (640 - 90), 2.0 / 2.2, 1e-3);
  // The axis range is 1.1 times the span of the data in both directions. Four decades of time fill
  // 4.0 / 4.4 of 410 units, about 372.7, and two decades of digits fill 2.0 / 2.2 of 550, which is
  // 500.
  EXPECT_NEAR((y1 - y2) / (470 - 60), 4.0 / 4.4, 1e-3);
}

TEST(BestTimesSvg, SaysSoWithoutAVerifiedRun) {
  // The single run is unverified, so it must lead to the same message as an empty history.
  const std::vector<PlotRun> runs = {SampleRun(1000, 100, "k", 1, "m", false)};
  for (const std::string& svg : {BestTimesSvg(runs), BestTimesSvg({})}) {
    EXPECT_EQ(Count(svg, "<g class=\"series\">"), 0u);
    EXPECT_THAT(svg, HasSubstr(">No verified run in the history</text>"));
  }
}

TEST(HistoryPlots, WriteNumbersWithAPointInAnyLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = old != nullptr ? old : "C";
  // A failed setlocale leaves the locale as it was, so the skip has nothing to restore. German
  // writes a decimal comma, and a number formatted by the locale would come out as 0,002000.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no German locale";
  }
  const std::vector<PlotRun> runs = SampleRuns();
  const std::string runTimes = RunTimesSvg(runs, 10000);
  const std::string bestTimes = BestTimesSvg(runs);
  // Both pictures are finished by now, so the checks and the tests after this one run in the
  // earlier locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_THAT(runTimes, HasSubstr(">best: 0.002000 s</text>"));
  EXPECT_THAT(bestTimes, HasSubstr(">0.001</text>"));
}

}  // namespace
}  // namespace dorvane
