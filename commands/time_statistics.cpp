#include "commands/time_statistics.h"

#include <algorithm>
#include <utility>

namespace dorvane {

std::optional<TimeStatistics> StatisticsOf(
    std::vector<std::chrono::microseconds> times) {
  if (times.empty()) return std::nullopt;
  std::sort(times.begin(), times.end());
  TimeStatistics s;
  s.count = times.size();
  s.min = times.front();
  s.max = times.back();
  const std::size_t middle = times.size() / 2;
  if (times.size() % 2 == 1) {
    s.median = times[middle];
  } else {
    const std::int64_t a = times[middle - 1].count();
    const std::int64_t b = times[middle].count();
    s.median = std::chrono::microseconds(a + (b - a) / 2);
  }
  if (s.median.count() != 0) {
    s.relativeSpread = static_cast<double>((s.max - s.min).count()) /
                       static_cast<double>(s.median.count());
  }
  return s;
}

void HistorySummaries::Add(const HistoryEntry& entry) {
  Runs& runs = counts_[entry.digits];
  ++runs.runs;
  if (entry.verified) {
    runs.verifiedTotals.push_back(entry.total);
  } else {
    ++runs.unverified;
  }
  runs.latest = entry;
}

DigitCountHistory HistorySummaries::SummaryOf(std::int32_t digits,
                                              Runs&& runs) {
  DigitCountHistory summary;
  summary.digits = digits;
  summary.runs = runs.runs;
  summary.unverified = runs.unverified;
  summary.latest = std::move(runs.latest);
  summary.verifiedTotals = StatisticsOf(std::move(runs.verifiedTotals));
  return summary;
}

std::vector<DigitCountHistory> HistorySummaries::TakeAll() {
  std::vector<DigitCountHistory> summaries;
  for (auto& [digits, runs] : counts_) {
    summaries.push_back(SummaryOf(digits, std::move(runs)));
    runs = {};  // one count's times at a time
  }
  counts_.clear();
  return summaries;
}

DigitCountHistory HistorySummaries::Take(std::int32_t digits) {
  const auto found = counts_.find(digits);
  DigitCountHistory summary = SummaryOf(
      digits, found == counts_.end() ? Runs{} : std::move(found->second));
  counts_.clear();
  return summary;
}

void DigitCountDigest::Add(const HistoryEntry& entry) {
  if (entry.verified && (!best || entry.total < *best)) best = entry.total;
  latest = entry;
}

DigitCountHistory HistoryOf(const RunHistory& history, std::int32_t digits) {
  HistorySummaries summaries;
  for (const HistoryEntry& entry : history.entries) {
    if (entry.digits == digits) summaries.Add(entry);
  }
  return summaries.Take(digits);
}

std::vector<DigitCountHistory> SummarizeHistory(const RunHistory& history) {
  HistorySummaries summaries;
  for (const HistoryEntry& entry : history.entries) summaries.Add(entry);
  return summaries.TakeAll();
}

}  // namespace dorvane
