// Figures over many runs of the same work (a digit count by one method on
// one thread count): for repeated runs and for the run history.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // The mean and the sample standard deviation (over count - 1; 0 for one
  // time), each to the nearest microsecond.
  std::chrono::microseconds mean{};
  std::chrono::microseconds standardDeviation{};
};

// A relative spread above this makes a figure uncertain: the machine was
// busy while it was measured.
inline constexpr double kLargeSpread = 0.10;

inline bool SpreadIsLarge(const TimeStatistics& s) {
  return s.relativeSpread > kLargeSpread;
}

// Nothing for no times.
std::optional<TimeStatistics> StatisticsOf(
    std::vector<std::chrono::microseconds> times);

// The history of one work: a digit count, a method and a thread count.
struct WorkHistory {
  RunWork work;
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

// Reads the history again, handing each entry to the function in the order
// of the file: the further passes of HistorySummaries.
using HistoryPass = std::function<void(
    const std::function<void(const HistoryEntry&)>& onEntry)>;

// The history's figures for every work (RunWork), gathered line by line as
// the file is read, in memory that does not grow with the file: per work
// its counts, its latest entry, its least and greatest verified time and, up
// to kKeptTimes of them, the verified times themselves. A count with more
// verified runs finds its median by further passes over the history, each
// of which narrows the range of the middle value kBuckets-fold, until it is
// one microsecond wide: two passes for times within 16 seconds of each
// other, three within 19 hours, six at the most.
class HistorySummaries {
 public:
  static constexpr std::size_t kKeptTimes = 4096;
  static constexpr std::size_t kBuckets = 4096;

  void Add(const HistoryEntry& entry);

  // One entry per work present, ascending by digit count, method and
  // threads; leaves this empty. Lines appended to the history after the
  // first pass are not counted.
  std::vector<WorkHistory> TakeAll(const HistoryPass& again);
  // The summary of one work (runs == 0 when it has no line); leaves this
  // empty.
  WorkHistory Take(const RunWork& work, const HistoryPass& again);

 private:
  struct Runs {
    std::size_t runs = 0;
    std::size_t unverified = 0;
    std::size_t verified = 0;
    std::chrono::microseconds min{};
    std::chrono::microseconds max{};
    // The verified times' running mean and sum of squared deviations
    // (Welford's method), for the figures of times no longer kept.
    double mean = 0;
    double squares = 0;
    std::vector<std::chrono::microseconds> verifiedTotals;  // while kept
    std::optional<HistoryEntry> latest;
  };
  // The medians of the counts whose times were not all kept.
  void FindMedians(const HistoryPass& again);
  WorkHistory SummaryOf(const RunWork& work, Runs&& runs) const;

  std::map<RunWork, Runs> counts_;
  std::map<RunWork, std::chrono::microseconds> medians_;
};

// What the window and the terminal show of one work after a run,
// kept in little memory: the precise best and the latest run.
struct DigitCountDigest {
  std::optional<std::chrono::microseconds> best;  // of the verified runs
  std::optional<HistoryEntry> latest;             // the last line in the file

  void Add(const HistoryEntry& entry);
  bool operator==(const DigitCountDigest&) const = default;
};

// One entry per work present in the history, ascending.
std::vector<WorkHistory> SummarizeHistory(const RunHistory& history);

// The summary of one work; runs == 0 when it has no line.
WorkHistory HistoryOf(const RunHistory& history, const RunWork& work);

}  // namespace dorvane
