/*
 * Turns run times into least, greatest, median, mean, spread and deviation, either from a vector
 * in memory or from a stream of history entries. For a stream, Add folds each entry into the
 * tallies of its work; TakeAll or Take then closes the gathering, replays the history for works
 * with too many times to keep, and builds the summaries. SummaryOf uses StatisticsOf on kept
 * times, and otherwise joins the running figures with a median from FindMedians. The replay must
 * begin with the same entries of a work that Add saw, because the search relies on their count and
 * bounds.
 */
#include "commands/time_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dorvane {

namespace {

std::chrono::microseconds NearestMicrosecond(double value) {
  return std::chrono::microseconds(std::llround(value));
}

// The sample standard deviation of count values whose squared deviations
// from their mean add up to squares.
std::chrono::microseconds StandardDeviation(double squares, std::size_t count) {
  // With one time count - 1 would be a zero divisor; with none it would wrap around.
  if (count < 2) return {};
  return NearestMicrosecond(
      std::sqrt(squares / static_cast<double>(count - 1)));
}

}  // namespace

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
    // The times are sorted, so b - a is not negative and the halving rounds down: 10 and 13 give
    // 10 + 3 / 2 = 11.
    s.median = std::chrono::microseconds(a + (b - a) / 2);
  }
  if (s.median.count() != 0) {
    s.relativeSpread = static_cast<double>((s.max - s.min).count()) /
                       static_cast<double>(s.median.count());
  }
  long double sum = 0;
  for (const std::chrono::microseconds t : times) sum += t.count();
  const long double mean = sum / static_cast<long double>(times.size());
  long double squares = 0;
  for (const std::chrono::microseconds t : times) {
    squares += (t.count() - mean) * (t.count() - mean);
  }
  s.mean = NearestMicrosecond(static_cast<double>(mean));
  s.standardDeviation =
      StandardDeviation(static_cast<double>(squares), times.size());
  return s;
}

void HistorySummaries::Add(const HistoryEntry& entry) {
  Runs& runs = counts_[WorkOf(entry)];
  ++runs.runs;
  if (entry.verified) {
    // verified does not yet include this entry, so 0 marks the first verified time, which sets
    // both bounds. The increment must therefore follow them.
    runs.min =
        runs.verified == 0 ? entry.total : std::min(runs.min, entry.total);
    runs.max =
        runs.verified == 0 ? entry.total : std::max(runs.max, entry.total);
    ++runs.verified;
    const auto value = static_cast<double>(entry.total.count());
    const double before = value - runs.mean;
    runs.mean += before / static_cast<double>(runs.verified);
    // One factor is the distance from the old mean, the other from the new one. For times 10 and
    // 20, the second has before = 10, moves the mean to 15 and adds 10 * 5 = 50, which equals 25 +
    // 25.
    runs.squares += before * (value - runs.mean);
    if (runs.verified <= kKeptTimes) {
      runs.verifiedTotals.push_back(entry.total);
    } else {
      runs.verifiedTotals = {};  // the median takes further passes
    }
  } else {
    ++runs.unverified;
  }
  runs.latest = entry;
}

namespace {

// The search for the value of one rank (0 = the least) among a work's
// verified times, all of which lie in [low, high].
struct RankSearch {
  RunWork work;
  std::size_t rank;
  std::int64_t low;
  std::int64_t high;

  bool Done() const { return low == high; }
  // Rounded up so that kBuckets buckets cover the range with both ends. The range 0 to 9999 has a
  // span of 10000 and gives width 3, so the highest index is 9999 / 3 = 3333; a bucket of 3 values
  // then gives width 1 in the next round.
  std::int64_t BucketWidth() const {
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return static_cast<std::int64_t>((span + HistorySummaries::kBuckets - 1) /
                                     HistorySummaries::kBuckets);
  }
};

}  // namespace

void HistorySummaries::FindMedians(const HistoryPass& again) {
  std::vector<RankSearch> searches;
  std::map<RunWork, std::size_t> firstPassTimes;
  for (const auto& [work, runs] : counts_) {
    // SummaryOf tests the same bound, so a work skipped here has its median taken from the kept
    // times instead.
    if (runs.verified <= kKeptTimes) continue;
    firstPassTimes[work] = runs.verified;
    const std::size_t middle = runs.verified / 2;
    // For 4098 times the ranks are 2048 and 2049; for 4097 both are 2048, and the check below
    // drops the second.
    for (const std::size_t rank :
         {runs.verified % 2 == 1 ? middle : middle - 1, middle}) {
      if (!searches.empty() && searches.back().work == work &&
          searches.back().rank == rank) {
        continue;
      }
      searches.push_back({work, rank, runs.min.count(), runs.max.count()});
    }
  }
  // Each round reads the history once for all open searches together, so the number of passes
  // follows the slowest search, not the number of works.
  while (std::ranges::any_of(searches,
                             [](const RankSearch& s) { return !s.Done(); })) {
    // Per search: the times below its range, and its range's buckets.
    std::vector<std::size_t> below(searches.size());
    std::vector<std::vector<std::uint32_t>> buckets(searches.size());
    for (std::size_t i = 0; i < searches.size(); ++i) {
      if (!searches[i].Done()) buckets[i].assign(kBuckets, 0);
    }
    std::map<RunWork, std::size_t> seen;
    again([&](const HistoryEntry& entry) {
      if (!entry.verified) return;
      const RunWork work = WorkOf(entry);
      const auto known = firstPassTimes.find(work);
      if (known == firstPassTimes.end()) return;
      // Only the lines of the first pass: not one appended since.
      if (++seen[work] > known->second) return;
      const std::int64_t value = entry.total.count();
      for (std::size_t i = 0; i < searches.size(); ++i) {
        const RankSearch& s = searches[i];
        if (s.work != work || s.Done()) continue;
        if (value < s.low) {
          ++below[i];
        } else if (value <= s.high) {
          ++buckets[i][static_cast<std::size_t>((value - s.low) /
                                                s.BucketWidth())];
        }
      }
    });
    for (std::size_t i = 0; i < searches.size(); ++i) {
      RankSearch& s = searches[i];
      if (s.Done()) continue;
      const std::int64_t width = s.BucketWidth();
      // The bucket that holds the rank; the last one when the history was
      // cut short since the first pass.
      std::size_t left = s.rank >= below[i] ? s.rank - below[i] : 0;
      std::size_t bucket = 0;
      // Skips whole buckets until the rank falls inside one. With left = 4 and buckets of 3 and 5
      // times, the first is passed, left becomes 1, and bucket 1 holds the rank.
      while (bucket + 1 < kBuckets && left >= buckets[i][bucket]) {
        left -= buckets[i][bucket];
        ++bucket;
      }
      s.low += static_cast<std::int64_t>(bucket) * width;
      // Counts from the low just moved, so the order of these two lines matters. The minimum trims
      // a last bucket that would reach past the old range.
      s.high = std::min(s.high, s.low + width - 1);
    }
  }
  for (std::size_t i = 0; i < searches.size(); ++i) {
    const RankSearch& s = searches[i];
    // The two ranks of an even count were pushed side by side, the lower first, so b is not below
    // a and the mean rounds down as in StatisticsOf.
    const bool pair = i + 1 < searches.size() && searches[i + 1].work == s.work;
    const std::int64_t a = s.low;
    const std::int64_t b = pair ? searches[i + 1].low : s.low;
    medians_[s.work] = std::chrono::microseconds(a + (b - a) / 2);
    if (pair) ++i;
  }
}

WorkHistory HistorySummaries::SummaryOf(const RunWork& work,
                                        Runs&& runs) const {
  WorkHistory summary;
  summary.work = work;
  summary.runs = runs.runs;
  summary.unverified = runs.unverified;
  summary.latest = std::move(runs.latest);
  if (runs.verified <= kKeptTimes) {
    // Without verified runs the vector is empty and verifiedTotals stays unset.
    summary.verifiedTotals = StatisticsOf(std::move(runs.verifiedTotals));
  } else {
    TimeStatistics s;
    s.count = runs.verified;
    s.min = runs.min;
    s.max = runs.max;
    // Relies on FindMedians having run for this work; at throws if it has no median.
    s.median = medians_.at(work);
    if (s.median.count() != 0) {
      s.relativeSpread = static_cast<double>((s.max - s.min).count()) /
                         static_cast<double>(s.median.count());
    }
    s.mean = NearestMicrosecond(runs.mean);
    s.standardDeviation = StandardDeviation(runs.squares, runs.verified);
    summary.verifiedTotals = s;
  }
  return summary;
}

std::vector<WorkHistory> HistorySummaries::TakeAll(const HistoryPass& again) {
  // Must come before the loop, which moves the tallies out of counts_.
  FindMedians(again);
  std::vector<WorkHistory> summaries;
  for (auto& [work, runs] : counts_) {
    summaries.push_back(SummaryOf(work, std::move(runs)));
    runs = {};  // one work's times at a time
  }
  counts_.clear();
  medians_.clear();
  return summaries;
}

WorkHistory HistorySummaries::Take(const RunWork& work,
                                   const HistoryPass& again) {
  const auto found = counts_.find(work);
  if (found == counts_.end()) {
    counts_.clear();
    return SummaryOf(work, Runs{});
  }
  Runs runs = std::move(found->second);
  counts_.clear();
  Runs bounds;
  bounds.verified = runs.verified;
  bounds.min = runs.min;
  bounds.max = runs.max;
  // Only this work goes back, with just the three figures FindMedians reads, so no other work is
  // searched for.
  counts_.emplace(work, std::move(bounds));
  FindMedians(again);
  WorkHistory summary = SummaryOf(work, std::move(runs));
  counts_.clear();
  medians_.clear();
  return summary;
}

void DigitCountDigest::Add(const HistoryEntry& entry) {
  // An unverified entry cannot become the best, but it still replaces latest.
  if (entry.verified && (!best || entry.total < *best)) best = entry.total;
  latest = entry;
}

namespace {

// The further passes over a history held in memory.
HistoryPass PassesOver(const RunHistory& history) {
  // Holds the history by reference, so the history must outlive the returned function.
  return [&history](const std::function<void(const HistoryEntry&)>& onEntry) {
    for (const HistoryEntry& entry : history.entries) onEntry(entry);
  };
}

}  // namespace

WorkHistory HistoryOf(const RunHistory& history, const RunWork& work) {
  HistorySummaries summaries;
  for (const HistoryEntry& entry : history.entries) {
    // Only the tallies are filtered here; the later passes hand over every entry, and FindMedians
    // drops those of other works.
    if (WorkOf(entry) == work) summaries.Add(entry);
  }
  return summaries.Take(work, PassesOver(history));
}

std::vector<WorkHistory> SummarizeHistory(const RunHistory& history) {
  HistorySummaries summaries;
  for (const HistoryEntry& entry : history.entries) summaries.Add(entry);
  return summaries.TakeAll(PassesOver(history));
}

}  // namespace dorvane
