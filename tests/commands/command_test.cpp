// The compute and records commands, driven through a recording front end in
// a fresh working directory each.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "commands/fingerprint.h"
#include "commands/history_digest.h"
#include "commands/messages.h"
#include "commands/records_view.h"
#include "commands/status_text.h"
#include "commands/time_statistics.h"
#include "commands/version.h"
#include "engine/digit_counts.h"
#include "engine/machin/kernel.h"
#include "files/file_names.h"
#include "files/run_history.h"
#include "platform/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_directory_fixture.h"
#include "tests/support/whole_history.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::RecordingUi;
using testing::TenNoRecordLines;

TEST(Fingerprints, MatchTheIndependentExpansionForEveryDigitCount) {
  for (std::int32_t i = 0; i < kSizeCount; ++i) {
    const std::int32_t digits = DigitCountOf(i);
    const std::string text = "3." + testing::PiDecimals(digits) + "e0";
    SCOPED_TRACE(digits);
    EXPECT_TRUE(IsTrueExpansion(digits, text));
    std::string wrong = text;
    wrong[digits / 2] = wrong[digits / 2] == '9' ? '0' : wrong[digits / 2] + 1;
    EXPECT_FALSE(IsTrueExpansion(digits, wrong));
    EXPECT_FALSE(IsTrueExpansion(digits, text.substr(0, text.size() - 1)));
  }
  EXPECT_FALSE(ExpectedFingerprint(15000).has_value());
}

using ComputeCommand = testing::ScratchDirectoryTest;

TEST_F(ComputeCommand, InvalidSelectionsWarnAndTouchOnlyTheRecordFile) {
  for (const std::int32_t index : {-1, 10, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    RecordingUi ui;
    ui.lines = {"earlier line"};
    const ComputeOutcome outcome = RunComputeCommand(index, ui);
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(ui.lines, std::vector<std::string>{"earlier line"});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kSelectDigits);
    EXPECT_EQ(ui.boxes[0].caption, messages::kCaption);
    EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
    for (const char* name : {"pi.dat", "pai.dat", "pi.log", kHistoryFileName}) {
      EXPECT_FALSE(fs::exists(name)) << name;
    }
  }
}

TEST_F(ComputeCommand, AWrongResultIsKeptButNeitherLoggedNorRecorded) {
  ComputeEnvironment environment;
  environment.afterPasses = [](SeriesArrays& arrays) {
    arrays.sum[1000] = (arrays.sum[1000] + 1) % 10000;
  };
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui, environment);

  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.verified);
  EXPECT_EQ(outcome.checkFailed, "fingerprint");
  EXPECT_EQ(ui.boxes, std::vector<testing::Box>{testing::kWrongResultBox});
  ASSERT_EQ(ui.lines.size(), 4u);
  EXPECT_EQ(ui.lines[3], messages::kResultWritten);
  EXPECT_EQ(fs::file_size("pi.dat"), 11128u);
  EXPECT_FALSE(fs::exists("pai.dat"));
  EXPECT_FALSE(fs::exists("pi.log"));
  EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
  // The history keeps the run, marked as wrong.
  const RunHistory history = testing::ReadWholeRunHistory();
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_FALSE(history.entries[0].verified);
  EXPECT_EQ(history.entries[0].digits, 10000);
}

TEST_F(ComputeCommand, ARightResultIsLoggedAndRecorded) {
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui);

  EXPECT_TRUE(outcome.verified);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, messages::kFinished);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::None);
  ASSERT_EQ(ui.lines.size(), 4u);
  EXPECT_EQ(fs::file_size("pi.log"), 75u);
  ASSERT_TRUE(outcome.bestSeconds.has_value());
  EXPECT_EQ(*outcome.bestSeconds, outcome.totalSeconds);
  EXPECT_EQ(ReadBytes("kiroku.dat"),
            testing::RecordLines({outcome.totalSeconds, NoRecord, NoRecord,
                                  NoRecord, NoRecord, NoRecord, NoRecord,
                                  NoRecord, NoRecord, NoRecord}));
}

// A directory in the place of a result file makes its write fail, even for
// root: found before the computation starts.
TEST_F(ComputeCommand, AnUnwritableResultEndsTheCommandBeforeLogAndRecord) {
  for (const char* blocked : {"pai.dat", "pi.dat"}) {
    SCOPED_TRACE(blocked);
    fs::create_directory(blocked);
    RecordingUi ui;
    try {
      RunComputeCommand(0, ui);
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos)
          << e.what();
    }
    EXPECT_TRUE(ui.lines.empty());  // ended before the start line
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(fs::exists("pi.log"));
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
    // The text the run wrote lives only within the computation.
    if (std::string_view(blocked) == "pi.dat") {
      EXPECT_FALSE(fs::exists("pai.dat"));
    }
    fs::remove(blocked);
  }
}

using std::chrono::microseconds;
using std::chrono::nanoseconds;

// The wall clock at a fixed date; the monotonic clock at the given
// instants, one per reading, the last one repeated.
CommandClock NanosecondClock(std::vector<nanoseconds> instants) {
  auto readings =
      std::make_shared<std::vector<nanoseconds>>(std::move(instants));
  auto next = std::make_shared<std::size_t>(0);
  return {
      [] { return std::time_t{929802061}; },
      [readings, next]() -> std::chrono::steady_clock::duration {
        const std::size_t i = std::min(*next, readings->size() - 1);
        ++*next;
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            (*readings)[i]);
      }};
}

// Whole seconds and precise times come from the same readings: the whole
// seconds cut to the second, the precise ones cut to the microsecond, and
// the history line holds the precise ones.
TEST_F(ComputeCommand, WholeAndPreciseTimesFromOneClock) {
  const struct {
    long long first;  // nanoseconds after the start instant
    long long total;
    std::int32_t firstSeconds;
    std::int32_t totalSeconds;
    long long firstMicro;
    long long totalMicro;
    const char* totalText;  // as the history writes it
  } rows[] = {
      {1, 2, 0, 0, 0, 0, "0.000000"},
      {999, 1000, 0, 0, 0, 1, "0.000001"},
      {812'345, 1'512'999, 0, 0, 812, 1512, "0.001512"},
      {999'999'999, 1'000'000'000, 0, 1, 999'999, 1'000'000, "1.000000"},
      {1'000'000'001, 1'999'999'999, 1, 1, 1'000'000, 1'999'999, "1.999999"},
      {59'999'999'999, 60'000'000'000, 59, 60, 59'999'999, 60'000'000,
       "60.000000"},
      {40'000'000'000, 70'123'456'789, 40, 70, 40'000'000, 70'123'456,
       "70.123456"},
      {3'599'999'999'999, 3'600'000'000'001, 3599, 3600, 3'599'999'999,
       3'600'000'000, "3600.000000"},
  };
  // The monotonic clock does not start at zero.
  const nanoseconds start(123'456'789'012'345);
  std::size_t expectedLines = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.totalText);
    ComputeEnvironment environment;
    environment.clock =
        NanosecondClock({start, start, start + nanoseconds(row.first),
                         start + nanoseconds(row.total)});
    RecordingUi ui;
    const ComputeOutcome outcome = RunComputeCommand(0, ui, environment);
    ASSERT_TRUE(outcome.verified);
    EXPECT_EQ(outcome.firstPassSeconds, row.firstSeconds);
    EXPECT_EQ(outcome.totalSeconds, row.totalSeconds);
    EXPECT_EQ(PreciseTime(outcome.firstPass), microseconds(row.firstMicro));
    EXPECT_EQ(PreciseTime(outcome.total), microseconds(row.totalMicro));
    EXPECT_EQ(outcome.threads, 1);
    EXPECT_EQ(outcome.kernel, ActiveKernelName());

    // One more line in the history, with the same figures.
    const std::string bytes = ReadBytes(kHistoryFileName).value_or("");
    const RunHistory history = ParseRunHistory(bytes);
    ++expectedLines;
    EXPECT_EQ(history.skippedLines, 0u);
    ASSERT_EQ(history.entries.size(), expectedLines);
    const HistoryEntry& entry = history.entries.back();
    EXPECT_EQ(entry.digits, 10000);
    EXPECT_EQ(entry.firstPass, microseconds(row.firstMicro));
    EXPECT_EQ(entry.total, microseconds(row.totalMicro));
    EXPECT_EQ(entry.kernel, outcome.kernel);
    EXPECT_EQ(entry.threads, 1);
    EXPECT_TRUE(entry.verified);
    EXPECT_EQ(entry.version, ProgramVersion());
    EXPECT_FALSE(entry.cpu.empty());
    EXPECT_NE(bytes.find("," + std::string(row.totalText) + ","),
              std::string::npos);
  }
}

// Showing the start line is part of the whole seconds, which count from the
// start instant read before it, and of no precise time: a console's first
// write can take a tenth of a second.
TEST_F(ComputeCommand, PreciseTimesCountFromTheShownStartLine) {
  ComputeEnvironment environment;
  const nanoseconds start(5'000'000'000);
  environment.clock = NanosecondClock({start, start + nanoseconds(120'000'000),
                                       start + nanoseconds(1'000'000'000),
                                       start + nanoseconds(1'600'000'000)});
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui, environment);
  ASSERT_TRUE(outcome.verified);
  EXPECT_EQ(outcome.firstPassSeconds, 1);
  EXPECT_EQ(outcome.totalSeconds, 1);
  EXPECT_EQ(PreciseTime(outcome.firstPass), microseconds(880'000));
  EXPECT_EQ(PreciseTime(outcome.total), microseconds(1'480'000));
  const RunHistory history =
      ParseRunHistory(ReadBytes(kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 1u);
  const HistoryEntry& entry = history.entries.back();
  EXPECT_EQ(entry.firstPass, microseconds(880'000));
  EXPECT_EQ(entry.total, microseconds(1'480'000));
}

// A history that cannot be written is reported like any file error, after
// the log line and the record are safe.
TEST_F(ComputeCommand, AnUnwritableHistoryIsReportedAfterLogAndRecord) {
  fs::create_directory(kHistoryFileName);
  ComputeEnvironment environment;
  environment.clock =
      NanosecondClock({nanoseconds(0), nanoseconds(0),
                       nanoseconds(2'000'000'000), nanoseconds(5'000'000'000)});
  RecordingUi ui;
  try {
    RunComputeCommand(0, ui, environment);
    ADD_FAILURE() << "no error raised";
  } catch (const RunFailure& e) {
    EXPECT_EQ(std::string(e.what()),
              std::string(kHistoryFileName) + ": Is a directory");
  }
  EXPECT_TRUE(ui.boxes.empty());  // not claimed as finished
  EXPECT_EQ(fs::file_size("pi.log"), 75u);
  EXPECT_EQ(ReadBytes("kiroku.dat"), "5\r\n" + TenNoRecordLines().substr(4));
}

TEST(TimeStatistics, FromInjectedDurations) {
  const struct {
    const char* name;
    std::vector<long long> micro;
    long long min, median, max;
    double spread;
    long long mean, deviation;  // the sample standard deviation
    bool large;                 // a spread above 10 %
  } rows[] = {
      {"one run", {1512}, 1512, 1512, 1512, 0.0, 1512, 0, false},
      {"odd count, unsorted",
       {3000, 1000, 2000},
       1000,
       2000,
       3000,
       1.0,
       2000,
       1000,
       true},
      {"even count",
       {1000, 4000, 2000, 3000},
       1000,
       2500,
       4000,
       1.2,
       2500,
       1291,
       true},
      {"even count, half microsecond cut", {1, 2}, 1, 1, 2, 1.0, 2, 1, true},
      {"all equal", {5, 5, 5, 5, 5}, 5, 5, 5, 0.0, 5, 0, false},
      {"one slow outlier",
       {100, 101, 99, 100, 250},
       99,
       100,
       250,
       1.51,
       130,
       67,
       true},
      {"zero median", {0, 0, 7}, 0, 0, 7, 0.0, 2, 4, false},
      {"within 10 %",
       {1000, 1100, 1050},
       1000,
       1050,
       1100,
       100.0 / 1050,
       1050,
       50,
       false},
      {"just above 10 %",
       {1000, 1101, 1000},
       1000,
       1000,
       1101,
       0.101,
       1034,
       58,
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<microseconds> times;
    for (const long long m : row.micro) times.emplace_back(m);
    const auto s = StatisticsOf(times);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->count, row.micro.size());
    EXPECT_EQ(s->min, microseconds(row.min));
    EXPECT_EQ(s->median, microseconds(row.median));
    EXPECT_EQ(s->max, microseconds(row.max));
    EXPECT_NEAR(s->relativeSpread, row.spread, 1e-12);
    EXPECT_EQ(s->mean, microseconds(row.mean));
    EXPECT_EQ(s->standardDeviation, microseconds(row.deviation));
    EXPECT_EQ(SpreadIsLarge(*s), row.large);
  }
  EXPECT_FALSE(StatisticsOf({}).has_value());
}

HistoryEntry Entry(std::int32_t digits, long long totalMicro, bool verified,
                   const char* kernel = "avx3") {
  HistoryEntry e;
  e.start = "1999-06-19T14:21:01+00:00";
  e.digits = digits;
  e.firstPass = microseconds(totalMicro / 2);
  e.total = microseconds(totalMicro);
  e.kernel = kernel;
  e.cpu = "test cpu";
  e.verified = verified;
  e.version = "1.0.0";
  return e;
}

// The precise best is the least total of the verified runs only; the
// latest is the last line, verified or not.
TEST(HistorySummary, BestMedianLatestAndUnverified) {
  RunHistory history;
  history.entries = {Entry(10000, 1600, true),  Entry(20000, 9000, true),
                     Entry(10000, 1400, false), Entry(10000, 1500, true),
                     Entry(10000, 1700, true),  Entry(10000, 1300, false)};
  const WorkHistory h = HistoryOf(history, {.digits = 10000});
  EXPECT_EQ(h.runs, 5u);
  EXPECT_EQ(h.unverified, 2u);
  ASSERT_TRUE(h.Best().has_value());
  EXPECT_EQ(*h.Best(), microseconds(1500));
  EXPECT_EQ(h.verifiedTotals->median, microseconds(1600));
  ASSERT_TRUE(h.latest.has_value());
  EXPECT_EQ(h.latest->total, microseconds(1300));

  const WorkHistory none = HistoryOf(history, {.digits = 30000});
  EXPECT_EQ(none.runs, 0u);
  EXPECT_FALSE(none.Best().has_value());
  EXPECT_FALSE(none.latest.has_value());

  RunHistory onlyWrong;
  onlyWrong.entries = {Entry(10000, 1000, false)};
  EXPECT_FALSE(HistoryOf(onlyWrong, {.digits = 10000}).Best().has_value());

  const auto all = SummarizeHistory(history);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].work.digits, 10000);
  EXPECT_EQ(all[1].work.digits, 20000);
  EXPECT_EQ(all[1].runs, 1u);
}

// More verified runs than are kept: the median comes from further passes
// over the history, and is the one of all the times, whatever their spread,
// for an odd and an even count, with wrong results and other counts mixed
// in, and lines appended after the first pass left out.
TEST(HistorySummary, TheMedianOfManyRunsIsExact) {
  const std::size_t many = HistorySummaries::kKeptTimes * 3;
  const struct {
    const char* name;
    std::size_t runs;
    long long (*total)(std::size_t i);
  } rows[] = {
      {"odd, wide spread", many + 1,
       [](std::size_t i) {
         return static_cast<long long>(i * i * 7919 % 1000003) * 1000;
       }},
      {"even, wide spread", many,
       [](std::size_t i) {
         return static_cast<long long>(i * i * 7919 % 1000003) * 1000;
       }},
      {"even, the middle pair apart", many,
       [](std::size_t i) {
         return i % 2 == 0 ? 5000LL : 90000000000LL + static_cast<long long>(i);
       }},
      {"many equal", many + 1,
       [](std::size_t i) { return 1234567LL + static_cast<long long>(i % 3); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RunHistory history;
    std::vector<microseconds> verified;
    for (std::size_t i = 0; i < row.runs; ++i) {
      history.entries.push_back(Entry(10000, row.total(i), true));
      verified.push_back(microseconds(row.total(i)));
      if (i % 5 == 0) history.entries.push_back(Entry(10000, 1, false));
      if (i % 7 == 0) history.entries.push_back(Entry(20000, 2, true));
      // Other work at the same count, far below: never in this median.
      if (i % 3 == 0) {
        HistoryEntry other = Entry(10000, 3, true);
        other.threads = 2;
        history.entries.push_back(other);
      }
    }
    const std::optional<TimeStatistics> expected = StatisticsOf(verified);
    HistorySummaries summaries;
    for (const HistoryEntry& entry : history.entries) summaries.Add(entry);
    // A line appended between the passes, far below every time.
    history.entries.push_back(Entry(10000, 0, true));
    const auto all = summaries.TakeAll(
        [&history](const std::function<void(const HistoryEntry&)>& onEntry) {
          for (const HistoryEntry& entry : history.entries) onEntry(entry);
        });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].work, (RunWork{10000, "machin", 2}));
    ASSERT_TRUE(all[0].verifiedTotals.has_value());
    EXPECT_EQ(all[0].verifiedTotals->count, row.runs);
    EXPECT_EQ(all[0].verifiedTotals->min, expected->min);
    EXPECT_EQ(all[0].verifiedTotals->max, expected->max);
    EXPECT_EQ(all[0].verifiedTotals->median, expected->median);
    EXPECT_DOUBLE_EQ(all[0].verifiedTotals->relativeSpread,
                     expected->relativeSpread);
    EXPECT_NEAR(all[0].verifiedTotals->mean.count(), expected->mean.count(), 1);
    EXPECT_NEAR(all[0].verifiedTotals->standardDeviation.count(),
                expected->standardDeviation.count(), 1);
    history.entries.pop_back();
    EXPECT_EQ(HistoryOf(history, {.digits = 10000}).verifiedTotals->median,
              expected->median);
  }
}

TEST(StatusText, DurationsKeepFourSignificantDigits) {
  const struct {
    long long micro;
    const char* text;
  } rows[] = {
      {1, "0.001 ミリ秒"},         {812, "0.812 ミリ秒"},
      {1512, "1.512 ミリ秒"},      {9999, "9.999 ミリ秒"},
      {10000, "10.00 ミリ秒"},     {82345, "82.35 ミリ秒"},
      {111400, "111.4 ミリ秒"},    {999949, "999.9 ミリ秒"},
      {1000000, "1.000 秒"},       {12345678, "12.346 秒"},
      {3600000000, "3600.000 秒"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(JapaneseDurationText(microseconds(row.micro)), row.text)
        << row.micro;
  }
}

TEST(StatusText, ForTheSelectedDigitCount) {
  RunHistory history;
  history.entries = {Entry(10000, 1600, true), Entry(10000, 1512, true),
                     Entry(20000, 9000, false, "scalar"),
                     Entry(10000, 1700, false, "sse4")};
  // Nothing selected: nothing shown.
  EXPECT_EQ(SelectionStatusText(-1, history), "");
  EXPECT_EQ(SelectionStatusText(10, history), "");
  EXPECT_EQ(SelectionStatusText(0, history),
            "10000桁　前回 1.700 ミリ秒（５の除算まで 0.850 ミリ秒）　"
            "最速 1.512 ミリ秒　sse4　結果に誤り");
  EXPECT_EQ(SelectionStatusText(1, history),
            "20000桁　前回 9.000 ミリ秒（５の除算まで 4.500 ミリ秒）　"
            "最速 なし　scalar　結果に誤り");
  EXPECT_EQ(SelectionStatusText(9, history),
            "100000桁　計時の記録はまだありません。");
  history.entries.push_back(Entry(10000, 1800, true));
  EXPECT_EQ(SelectionStatusText(0, history),
            "10000桁　前回 1.800 ミリ秒（５の除算まで 0.900 ミリ秒）　"
            "最速 1.512 ミリ秒　avx3　検証済み");
}

// A text's width as a Japanese font draws it, near enough: 6 pixels for a
// single-byte character, 12 for any other.
int SixOrTwelvePixels(std::string_view text) {
  int width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) width += 6;
    if (byte >= 0xC0) width += 12;  // the first byte of a wider character
  }
  return width;
}

// The status line in a narrow window: less important parts go first, and
// the verdict stays.
TEST(StatusText, FitsTheWidthWithTheVerdictKept) {
  const auto digestOf = [](std::vector<HistoryEntry> entries) {
    DigitCountDigest digest;
    for (const HistoryEntry& entry : entries) digest.Add(entry);
    return digest;
  };
  const DigitCountDigest right =
      digestOf({Entry(10000, 1512, true), Entry(10000, 1800, true)});
  const DigitCountDigest wrong =
      digestOf({Entry(10000, 1512, true), Entry(10000, 1700, false, "sse4")});
  const struct {
    bool verified;
    int width;
    const char* shown;
  } rows[] = {
      {true, 600,
       "10000桁　前回 1.800 ミリ秒（５の除算まで 0.900 ミリ秒）　"
       "最速 1.512 ミリ秒　avx3　検証済み"},
      {true, 540,
       "10000桁　前回 1.800 ミリ秒（５の除算まで 0.900 ミリ秒）　"
       "最速 1.512 ミリ秒　avx3　検証済み"},
      {true, 539,
       "10000桁　前回 1.800 ミリ秒（５の除算まで 0.900 ミリ秒）　"
       "最速 1.512 ミリ秒　検証済み"},
      {true, 504,
       "10000桁　前回 1.800 ミリ秒（５の除算まで 0.900 ミリ秒）　"
       "最速 1.512 ミリ秒　検証済み"},
      {true, 503, "10000桁　前回 1.800 ミリ秒　最速 1.512 ミリ秒　検証済み"},
      {true, 330, "10000桁　前回 1.800 ミリ秒　最速 1.512 ミリ秒　検証済み"},
      {true, 329, "10000桁　前回 1.800 ミリ秒　検証済み"},
      {true, 216, "10000桁　前回 1.800 ミリ秒　検証済み"},
      {true, 215, "前回 1.800 ミリ秒　検証済み"},
      {true, 161, "検証済み"},
      {true, 48, "検証済み"},
      {true, 0, "検証済み"},  // nothing fits: the verdict, cut if need be
      {false, 552,
       "10000桁　前回 1.700 ミリ秒（５の除算まで 0.850 ミリ秒）　"
       "最速 1.512 ミリ秒　sse4　結果に誤り"},
      {false, 551,
       "10000桁　前回 1.700 ミリ秒（５の除算まで 0.850 ミリ秒）　"
       "最速 1.512 ミリ秒　結果に誤り"},
      {false, 515, "10000桁　前回 1.700 ミリ秒　最速 1.512 ミリ秒　結果に誤り"},
      {false, 300, "10000桁　前回 1.700 ミリ秒　結果に誤り"},
      {false, 174, "前回 1.700 ミリ秒　結果に誤り"},
      {false, 173, "結果に誤り"},
      {false, 10, "結果に誤り"},
  };
  for (const auto& row : rows) {
    const std::vector<std::string> forms =
        SelectionStatusForms(0, row.verified ? right : wrong);
    EXPECT_EQ(FitStatusText(forms, row.width, SixOrTwelvePixels), row.shown)
        << row.width << (row.verified ? " verified" : " wrong");
  }
  // At every width the verdict ends the line, and the line fits wherever
  // the verdict alone does.
  for (const auto* digest : {&right, &wrong}) {
    const std::vector<std::string> forms = SelectionStatusForms(0, *digest);
    EXPECT_EQ(forms.front(), SelectionStatusText(0, *digest));
    const std::string verdict = digest == &right ? "検証済み" : "結果に誤り";
    for (int width = 0; width <= 600; ++width) {
      const std::string shown = FitStatusText(forms, width, SixOrTwelvePixels);
      EXPECT_TRUE(shown.ends_with(verdict)) << width << ": " << shown;
      if (width >= SixOrTwelvePixels(verdict)) {
        EXPECT_LE(SixOrTwelvePixels(shown), width) << shown;
      }
    }
  }
  // The lines without a verdict keep their message.
  EXPECT_EQ(FitStatusText(SelectionStatusForms(9, DigitCountDigest{}), 100,
                          SixOrTwelvePixels),
            "計時の記録はまだありません。");
  EXPECT_TRUE(SelectionStatusForms(-1, right).empty());
  EXPECT_EQ(FitStatusText({}, 100, SixOrTwelvePixels), "");
}

// The digest a run keeps of the history agrees with a whole read of the file
// after the run's own line, after another writer's lines, after a hand-made
// note, and in a folder of its own.
TEST_F(ComputeCommand, TheHistoryDigestAgreesWithTheFile) {
  const auto expectAgreement = [](const char* when) {
    const RunHistory whole = testing::ReadWholeRunHistory();
    for (const std::int32_t digits : {10000, 20000}) {
      for (const char* method : {"machin", "chudnovsky"}) {
        for (const std::int32_t threads : {1, 2}) {
          const RunWork work{digits, method, threads};
          DigitCountDigest expected;
          for (const HistoryEntry& entry : whole.entries) {
            if (entry.digits == digits && entry.method == method &&
                entry.threads == threads) {
              expected.Add(entry);
            }
          }
          EXPECT_EQ(HistoryDigestOf(work), expected)
              << when << ", " << digits << " by " << method << " on "
              << threads;
        }
      }
    }
  };
  RecordingUi ui;
  RunComputeCommand(0, ui);
  EXPECT_TRUE(fs::exists(kHistoryDigestFileName));
  expectAgreement("after a run");
  AppendHistoryEntry(Entry(10000, 1, true));  // another process's line
  expectAgreement("after another writer");
  // A faster run of other work: not the best of these runs.
  HistoryEntry other = Entry(10000, 0, true);
  other.method = "chudnovsky";
  AppendHistoryEntry(other);
  other.method = "machin";
  other.threads = 2;
  AppendHistoryEntry(other);
  RunComputeCommand(0, ui);
  expectAgreement("after other work and a run");
  testing::WriteBytes(kHistoryFileName,
                      *testing::ReadBytes(kHistoryFileName) + "note");
  RunComputeCommand(1, ui);
  expectAgreement("after a note and a run");
  AppendHistoryEntry(Entry(20000, 2, true));
  RunComputeCommand(1, ui);
  expectAgreement("after another writer and a run");

  const fs::path here = fs::current_path();
  fs::create_directory("other");
  fs::current_path("other");
  expectAgreement("in another folder");
  fs::current_path(here);
  expectAgreement("back");
}

// Runs of the least and the most digits a run takes have their best and
// latest in the digest, in memory and in its file.
TEST_F(ComputeCommand, TheDigestKeepsCountsAtTheLimits) {
  for (const std::int32_t digits : {1'000, 1'000'000'000}) {
    for (const long long micro : {7'000'000, 5'000'000}) {
      HistoryEntry entry = Entry(digits, micro, true, "gmp");
      entry.method = "chudnovsky";
      AppendHistoryEntry(entry);
    }
  }
  RecordingUi ui;
  RunComputeCommand(0, ui);  // saves the digest file
  const auto expectLimits = [](const char* when) {
    for (const std::int32_t digits : {1'000, 1'000'000'000}) {
      const DigitCountDigest digest =
          HistoryDigestOf(RunWork{digits, "chudnovsky", 1});
      EXPECT_EQ(digest.best, microseconds(5'000'000)) << when << digits;
      ASSERT_TRUE(digest.latest) << when << digits;
      EXPECT_EQ(digest.latest->digits, digits) << when;
    }
  };
  expectLimits("in memory: ");
  const std::optional<std::string> text =
      testing::ReadBytes(kHistoryDigestFileName);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\r\n1000000000,5000000,"), std::string::npos) << *text;
  // Away and back: the digest comes from its file.
  const fs::path here = fs::current_path();
  fs::create_directory("other");
  fs::current_path("other");
  EXPECT_FALSE(HistoryDigestOf(RunWork{1'000'000'000, "chudnovsky", 1}).latest);
  fs::current_path(here);
  expectLimits("from the file: ");
}

// A working folder deleted under the program is named as the folder, not as
// the first file that could not be made in it.
TEST_F(ComputeCommand, ADeletedWorkingFolderIsNamed) {
  const fs::path here = fs::current_path();
  fs::create_directory("gone");
  fs::current_path("gone");
  std::error_code removal;
  fs::remove(here / "gone", removal);
  if (removal) {
    // Windows keeps a process's working folder from being deleted.
    fs::current_path(here);
    GTEST_SKIP() << "the working folder cannot be deleted here: "
                 << removal.message();
  }
  RecordingUi ui;
  try {
    RunComputeCommand(0, ui);
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "the working folder: No such file or directory");
  }
  fs::current_path(here);
}

// A file under the digest's name that the program did not write is kept.
TEST_F(ComputeCommand, AForeignFileUnderTheDigestsNameIsKept) {
  testing::WriteBytes(kHistoryDigestFileName, "my notes\r\n");
  RecordingUi ui;
  RunComputeCommand(0, ui);
  RunComputeCommand(0, ui);
  EXPECT_EQ(testing::ReadBytes(kHistoryDigestFileName), "my notes\r\n");
  EXPECT_EQ(HistoryDigestOf({.digits = 10000}).latest,
            testing::ReadWholeRunHistory().entries.back());
}

// A digest of an earlier layout (its best mixed the methods, or the thread
// counts) is the program's: it is made again, not kept.
TEST_F(ComputeCommand, ADigestOfAnEarlierLayoutIsMadeAgain) {
  RecordingUi ui;
  RunComputeCommand(0, ui);
  for (const char* earlier : {"dorvane history digest 1\r\n0,0\r\n",
                              "dorvane history digest 2\r\n0,0\r\n"}) {
    testing::WriteBytes(kHistoryDigestFileName, earlier);
    RunComputeCommand(0, ui);
    const std::optional<std::string> text =
        testing::ReadBytes(kHistoryDigestFileName);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("dorvane history digest 3\r\n")) << *text;
  }
}

TEST_F(ComputeCommand, StatusTextNamesAnUnreadableHistory) {
  fs::create_directory(kHistoryFileName);
  const std::string text = SelectionStatusText(0);
  EXPECT_NE(text.find("pi-history.csv"), std::string::npos) << text;
  EXPECT_EQ(SelectionStatusText(-1), "");
}

// Counts off the list: checked by Chudnovsky's series, logged with the
// count in its eight-character field, never recorded. The rows take in the
// four remainders of a count divided by four, a short last group, a last
// line with whole groups, and a count above the list.
TEST_F(ComputeCommand, AnyCountIsCheckedByChudnovskyLoggedNotRecorded) {
  for (const std::int32_t digits :
       {1000, 1001, 1002, 1003, 1010, 12345, 100003}) {
    SCOPED_TRACE(digits);
    fs::remove("pi.log");
    RecordingUi ui;
    const ComputeOutcome outcome = RunComputeCommandForDigits(digits, ui);
    EXPECT_TRUE(outcome.ran);
    EXPECT_TRUE(outcome.verified);
    EXPECT_EQ(outcome.check, CheckMethod::Chudnovsky);
    EXPECT_FALSE(outcome.bestSeconds.has_value());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kFinished);
    EXPECT_EQ(ui.lines.size(), 4u);
    EXPECT_EQ(ReadBytes("pi.dat"),
              testing::PlainResultLayout(testing::PiDecimals(digits)));
    EXPECT_FALSE(fs::exists("pai.dat"));
    char field[16];
    std::snprintf(field, sizeof field, "%8d", static_cast<int>(digits));
    const std::string log = ReadBytes("pi.log").value_or("");
    EXPECT_EQ(log.size(), 75u);
    EXPECT_EQ(log.substr(0, 8), field);
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
  }
}

TEST_F(ComputeCommand, ACountOfTheListIsCheckedByItsFingerprintAndRecorded) {
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommandForDigits(20000, ui);
  EXPECT_TRUE(outcome.verified);
  EXPECT_EQ(outcome.check, CheckMethod::Fingerprint);
  EXPECT_EQ(outcome.checkTime, std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(ReadBytes("kiroku.dat"),
            testing::RecordLines({NoRecord, outcome.totalSeconds, NoRecord,
                                  NoRecord, NoRecord, NoRecord, NoRecord,
                                  NoRecord, NoRecord, NoRecord}));
}

// The outcome and the history hold the threads that ran the passes: at
// 20000 digits the blocks are long enough for two threads, not for three.
TEST_F(ComputeCommand, TheThreadsThatRanAreRecorded) {
  RecordingUi ui;
  ComputeEnvironment environment;
  environment.threads = 3;
  const ComputeOutcome outcome =
      RunComputeCommandForDigits(20000, ui, environment);
  EXPECT_TRUE(outcome.verified);
  EXPECT_EQ(outcome.threads, 2);
  const RunHistory history =
      ParseRunHistory(ReadBytes(kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.entries[0].threads, 2);
}

// One wrong word, in the sum of the run or in the digits of Chudnovsky's
// series that check it, fails the run: pi.dat is kept, nothing is logged
// or recorded.
TEST_F(ComputeCommand, AWrongWordInEitherFormulaFailsTheRun) {
  const auto spoil = [](SeriesArrays& arrays) {
    arrays.sum[700] = (arrays.sum[700] + 1) % 10000;
  };
  for (const bool inCheck : {false, true}) {
    SCOPED_TRACE(inCheck ? "check" : "run");
    ComputeEnvironment environment;
    if (inCheck) {
      environment.chudnovskyFaults.decimalText = true;
    } else {
      environment.afterPasses = spoil;
    }
    RecordingUi ui;
    const ComputeOutcome outcome =
        RunComputeCommandForDigits(12345, ui, environment);
    EXPECT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.verified);
    EXPECT_EQ(outcome.checkFailed,
              inCheck ? "decimal text" : "chudnovsky digits");
    EXPECT_EQ(ui.boxes, std::vector<testing::Box>{testing::kWrongResultBox});
    EXPECT_TRUE(fs::exists("pi.dat"));
    EXPECT_FALSE(fs::exists("pi.log"));
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
  }
}

// A fault in any stage of a Chudnovsky run is caught by the check of that
// stage, which the outcome names: the wrong-result box, no log line, no
// record, an unverified history line that names the method. 20000 is one
// of the ten counts, whose record a Chudnovsky run never touches anyway.
TEST_F(ComputeCommand, AFaultAtAnyStageOfAChudnovskyRunIsCaught) {
  using chudnovsky::FaultInjection;
  const struct {
    FaultInjection faults;
    const char* check;
  } cases[] = {
      {{.series = true}, "hexadecimal digits"},
      {{.squareRoot = true}, "square root"},
      {{.powerOfTen = true}, "power of ten"},
      {{.rootProduct = true}, "numerator"},
      {{.factorProduct = true}, "numerator"},
      {{.division = true}, "division"},
      {{.scaling = true}, "scaling"},
      {{.decimalText = true}, "decimal text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.check);
    fs::remove(kHistoryFileName);
    ComputeEnvironment environment;
    environment.method = ComputeMethod::Chudnovsky;
    environment.threads = 2;
    environment.chudnovskyFaults = c.faults;
    RecordingUi ui;
    const ComputeOutcome outcome =
        RunComputeCommandForDigits(20000, ui, environment);
    EXPECT_TRUE(outcome.ran);
    EXPECT_FALSE(outcome.verified);
    EXPECT_EQ(outcome.checkFailed, c.check);
    EXPECT_EQ(outcome.method, ComputeMethod::Chudnovsky);
    EXPECT_EQ(outcome.check, CheckMethod::OwnChecks);
    EXPECT_EQ(ui.boxes, std::vector<testing::Box>{testing::kWrongResultBox});
    EXPECT_FALSE(fs::exists("pi.log"));
    EXPECT_FALSE(fs::exists("pai.dat"));
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
    const RunHistory history =
        ParseRunHistory(ReadBytes(kHistoryFileName).value_or(""));
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_FALSE(history.entries[0].verified);
    EXPECT_EQ(history.entries[0].method, "chudnovsky");
  }
}

// The same run without a fault: true, logged, its pi.dat MPFR's digits,
// and still no record at one of the ten counts.
TEST_F(ComputeCommand, AChudnovskyRunIsLoggedButNeverRecorded) {
  ComputeEnvironment environment;
  environment.method = ComputeMethod::Chudnovsky;
  RecordingUi ui;
  const ComputeOutcome outcome =
      RunComputeCommandForDigits(20000, ui, environment);
  EXPECT_TRUE(outcome.verified);
  EXPECT_FALSE(outcome.bestSeconds.has_value());
  EXPECT_EQ(ui.lines.size(), 4u);
  EXPECT_EQ(ReadBytes("pi.dat"),
            testing::PlainResultLayout(testing::PiDecimals(20000)));
  EXPECT_EQ(ReadBytes("pi.log").value_or("").size(), 75u);
  EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
}

TEST_F(ComputeCommand, ACountOutOfRangeIsRefusedBeforeAnyFile) {
  for (const std::int32_t digits : {999, 10000001, 0, -1}) {
    RecordingUi ui;
    EXPECT_THROW(RunComputeCommandForDigits(digits, ui), std::invalid_argument)
        << digits;
  }
  EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

}  // namespace
}  // namespace dorvane
