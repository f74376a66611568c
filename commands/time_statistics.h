// Figures over many runs of one digit count: for repeated runs and for the
// run history.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "files/run_history.h"

namespace dorvane {

struct TimeStatistics {
  std::size_t count = 0;
  std::chrono::microseconds min{};
  // The middle value; for an even count the mean of the two middle values,
  // rounded down to the microsecond.
  std::chrono::microseconds median{};
  std::chrono::microseconds max{};
  // (max - min) / median: 0.05 means the times lie within 5 % of the median.
  // 0 when the median is 0.
  double relativeSpread = 0;
};

// Nothing for no times.
std::optional<TimeStatistics> StatisticsOf(
    std::vector<std::chrono::microseconds> times);

// The history of one digit count.
struct DigitCountHistory {
  std::int32_t digits = 0;
  std::size_t runs = 0;        // every line, verified or not
  std::size_t unverified = 0;  // lines whose result was wrong
  // Over the verified runs only: a wrong result has no time worth keeping.
  std::optional<TimeStatistics> verifiedTotals;
  std::optional<HistoryEntry> latest;  // the last line in the file

  // The precise best: the least total time of a verified run.
  std::optional<std::chrono::microseconds> Best() const {
    if (!verifiedTotals) return std::nullopt;
    return verifiedTotals->min;
  }
};

// The history's figures for every digit count, gathered line by line as the
// file is read. Holds, per digit count, its latest entry and the total time
// of each verified run (8 bytes a run: the median needs them all).
class HistorySummaries {
 public:
  void Add(const HistoryEntry& entry);

  // One entry per digit count present, ascending; leaves this empty.
  std::vector<DigitCountHistory> TakeAll();
  // The summary of one digit count (runs == 0 when it has no line); leaves
  // this empty.
  DigitCountHistory Take(std::int32_t digits);

 private:
  struct Runs {
    std::size_t runs = 0;
    std::size_t unverified = 0;
    std::vector<std::chrono::microseconds> verifiedTotals;
    std::optional<HistoryEntry> latest;
  };
  static DigitCountHistory SummaryOf(std::int32_t digits, Runs&& runs);

  std::map<std::int32_t, Runs> counts_;
};

// What the window and the terminal show of one digit count after a run,
// kept in little memory: the precise best and the latest run.
struct DigitCountDigest {
  std::optional<std::chrono::microseconds> best;  // of the verified runs
  std::optional<HistoryEntry> latest;             // the last line in the file

  void Add(const HistoryEntry& entry);
  bool operator==(const DigitCountDigest&) const = default;
};

// One entry per digit count present in the history, ascending.
std::vector<DigitCountHistory> SummarizeHistory(const RunHistory& history);

// The summary of one digit count; runs == 0 when it has no line.
DigitCountHistory HistoryOf(const RunHistory& history, std::int32_t digits);

}  // namespace dorvane
