// What dorvane-cli reports after its runs, as text lines and as JSON: one
// run, the statistics of repeated runs, and the summary of the history.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/compute_command.h"
#include "commands/time_statistics.h"
#include "files/run_history.h"
#include "files/shared_result.h"
#include "platform/machine_facts.h"

namespace dorvane::cli {

using Json = nlohmann::ordered_json;

// A finished computation and the precise best of its digit count (from the
// history, after the run).
struct FinishedRun {
  ComputeOutcome outcome;
  std::optional<std::chrono::microseconds> preciseBest;
  // The threads the command line asked for; outcome.threads is how many
  // ran (a Machin pass starts no more than its blocks can keep busy).
  std::int32_t requestedThreads = 1;
};

// The figures of repeated runs: over the verified ones only.
struct RepeatStatistics {
  TimeStatistics totals;
  std::chrono::microseconds fastestFirstPass{};  // of the fastest run
};

// Nothing when no run was verified.
std::optional<RepeatStatistics> RepeatStatisticsOf(
    std::span<const FinishedRun> runs);

// The line after the design's four: the figures whole seconds hide.
//   first pass 0.000812 s, total 0.001512 s, best 0.001400 s, method machin,
//   kernel avx3, verified[ by Chudnovsky's series, check 0.002000 s],
//   threads 1[ (99 asked for)]
// (a Chudnovsky run: "verified by its own checks, check S s").
std::string PreciseLine(const FinishedRun& run);

// The last line of --repeat:
//   10000 digits, 3 verified runs: min 0.001400 s, median 0.001500 s, max
//   0.001700 s, spread 20.00 %; fastest run's first pass 0.000700 s; mean
//   0.001533 s, standard deviation 0.000153 s
std::string RepeatLine(std::int32_t digits, const RepeatStatistics& s);

// The warning when the spread is large (SpreadIsLarge), for standard error;
// nothing when it is not.
std::optional<std::string> SpreadWarning(const RepeatStatistics& s);

// The lines of --history: the counts, then a table of the works (digit
// count, method, threads) whose columns are as wide as their widest value.
std::vector<std::string> HistoryLines(const HistoryLineCounts& history,
                                      std::span<const WorkHistory> summaries);

// JSON: seconds are numbers to the microsecond (null when not known).
Json RunJson(const FinishedRun& run);
// With withRuns false (the summary-only form) the object has no "runs".
Json RepeatJson(std::int32_t digits, std::span<const FinishedRun> runs,
                const std::optional<RepeatStatistics>& s, bool withRuns = true);
// The machine a run ran on, as "machine": {"os", "os_release",
// "os_version", "logical_processors", "physical_cores", "memory_bytes",
// "timer", "timer_resolution_seconds"}, and the process's peak resident
// memory during the run as "peak_memory_bytes" (platform/machine_facts.h),
// added to a run's object with the program's "version".
Json MachineJson(const MachineFacts& facts);
void AddMachine(Json& json, const MachineFacts& facts);
// The summaries of --history --json, with the program's "version".
Json HistoryJson(const HistoryLineCounts& history,
                 std::span<const WorkHistory> summaries);

// The fields of the result file to share (files/shared_result.h) of a
// finished run, on the machine of facts, whose pi.dat is as digest says.
std::vector<SharedResultField> SharedResultFieldsOf(
    const FinishedRun& run, const MachineFacts& facts,
    const ResultFileDigest& digest);

// The line --check-result prints for an intact file.
std::string IntactResultLine(const std::string& fileName,
                             const SharedResultCheck& check);

// The object as one line of text with its line end; bytes that are not
// UTF-8 are replaced, never thrown over.
std::string JsonLine(const Json& json);

}  // namespace dorvane::cli
