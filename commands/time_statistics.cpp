#include "commands/time_statistics.h"

#include <algorithm>
#include <map>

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

DigitCountHistory HistoryOf(const RunHistory& history, std::int32_t digits) {
  DigitCountHistory summary;
  summary.digits = digits;
  std::vector<std::chrono::microseconds> totals;
  for (const HistoryEntry& entry : history.entries) {
    if (entry.digits != digits) continue;
    ++summary.runs;
    if (entry.verified) {
      totals.push_back(entry.total);
    } else {
      ++summary.unverified;
    }
    summary.latest = entry;
  }
  summary.verifiedTotals = StatisticsOf(std::move(totals));
  return summary;
}

std::vector<DigitCountHistory> SummarizeHistory(const RunHistory& history) {
  std::map<std::int32_t, bool> counts;
  for (const HistoryEntry& entry : history.entries) counts[entry.digits] = true;
  std::vector<DigitCountHistory> summaries;
  for (const auto& [digits, present] : counts) {
    summaries.push_back(HistoryOf(history, digits));
  }
  return summaries;
}

}  // namespace dorvane
