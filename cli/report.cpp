/*
 * Turns finished runs, repeat statistics, history summaries and machine facts into text lines,
 * JSON objects and the named fields of a shared result file; it prints nothing itself and keeps no
 * state between calls. The text and the JSON are built separately from the same inputs, so a
 * figure added to one does not appear in the other by itself. Times pass through shared helpers
 * that fix their precision and how a missing value looks. Callers compute repeat statistics first,
 * then hand them to the line, warning and JSON builders, and JsonLine turns a finished object into
 * output.
 */
#include "cli/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "commands/version.h"
#include "platform/cpu_model.h"
#include "platform/local_time.h"

namespace dorvane::cli {

namespace {

using std::chrono::microseconds;

// How a run's check is named: in words on the fifth line, and as the JSON's
// "check".
struct CheckNames {
  // Empty for Fingerprint, which PreciseLine leaves unnamed; the JSON key is set for each named
  // method.
  std::string_view words;
  std::string_view key;
};

CheckNames NamesOf(CheckMethod check) {
  switch (check) {
    case CheckMethod::Fingerprint:
      return {"", "fingerprint"};
    case CheckMethod::Chudnovsky:
      return {"Chudnovsky's series", "chudnovsky"};
    case CheckMethod::OwnChecks:
      return {"its own checks", "bbp and residues"};
  }
  // Reached only by a value outside the cases above. With no default label, compilers can warn
  // when a new method is not handled.
  return {"", ""};
}

std::string SecondsText(microseconds time) { return PreciseSecondsText(time); }

// Seconds as a JSON number with the microseconds of the text, or null.
Json SecondsJson(std::optional<microseconds> time) {
  // A null rather than a left-out key, so the object keeps the same keys whether or not the time
  // is known. Otherwise 1512 microseconds become 0.001512.
  if (!time) return nullptr;
  return static_cast<double>(time->count()) / 1e6;
}

// A ratio to six decimals, as the text gives it.
double SixDecimals(double value) { return std::round(value * 1e6) / 1e6; }

std::optional<microseconds> LatestOf(const WorkHistory& h) {
  if (!h.latest) return std::nullopt;
  return h.latest->total;
}

std::optional<microseconds> MedianOf(const WorkHistory& h) {
  if (!h.verifiedTotals) return std::nullopt;
  return h.verifiedTotals->median;
}

}  // namespace

// Collects the verified totals and the fastest verified run in one pass. The first pass reported
// is the one belonging to that fastest run, not the smallest first pass of them all.
std::optional<RepeatStatistics> RepeatStatisticsOf(
    std::span<const FinishedRun> runs) {
  std::vector<microseconds> totals;
  const FinishedRun* fastest = nullptr;
  for (const FinishedRun& run : runs) {
    if (!run.outcome.verified) continue;
    totals.push_back(PreciseTime(run.outcome.total));
    // Compares the totals as the outcome holds them, before PreciseTime. The strict comparison
    // keeps the earlier of two equal runs.
    if (fastest == nullptr || run.outcome.total < fastest->outcome.total) {
      fastest = &run;
    }
  }
  const std::optional<TimeStatistics> s = StatisticsOf(std::move(totals));
  // With no verified run fastest is still null, so this return has to come before the dereference
  // below.
  if (!s) return std::nullopt;
  return RepeatStatistics{*s, PreciseTime(fastest->outcome.firstPass)};
}

std::string PreciseLine(const FinishedRun& run) {
  const ComputeOutcome& o = run.outcome;
  std::string line =
      "first pass " + SecondsText(PreciseTime(o.firstPass)) + " s, total " +
      SecondsText(PreciseTime(o.total)) + " s, best " +
      (run.preciseBest ? SecondsText(*run.preciseBest) + " s"
                       : std::string("none")) +
      ", method " + std::string(MethodName(o.method)) + ", kernel " + o.kernel +
      (o.verified ? ", verified" : ", result wrong");
  // Fingerprint has no words to put after "by". For the other methods the clause follows either
  // verdict, "verified" or "result wrong".
  if (o.check != CheckMethod::Fingerprint) {
    line += " by " + std::string(NamesOf(o.check).words) + ", check " +
            SecondsText(PreciseTime(o.checkTime)) + " s";
  }
  line += ", threads " + std::to_string(o.threads);
  // The bracket appears only when the two counts differ: 8 threads run for 99 requested gives
  // "threads 8 (99 asked for)", and a capped run adds the reason inside the bracket.
  if (o.threads != run.requestedThreads) {
    line += " (" + std::to_string(run.requestedThreads) + " asked for" +
            (o.threadsCapped ? ", as many as the CPUs it may use" : "") + ")";
  }
  return line;
}

std::string RepeatLine(std::int32_t digits, const RepeatStatistics& s) {
  char spread[32];
  // The spread is a fraction, so 0.2 prints as "20.00 %".
  std::snprintf(spread, sizeof spread, "%.2f %%",
                s.totals.relativeSpread * 100.0);
  return std::to_string(digits) + " digits, " + std::to_string(s.totals.count) +
         " verified runs: min " + SecondsText(s.totals.min) + " s, median " +
         SecondsText(s.totals.median) + " s, max " + SecondsText(s.totals.max) +
         " s, spread " + spread + "; fastest run's first pass " +
         SecondsText(s.fastestFirstPass) + " s; mean " +
         SecondsText(s.totals.mean) + " s, standard deviation " +
         SecondsText(s.totals.standardDeviation) + " s";
}

std::optional<std::string> SpreadWarning(const RepeatStatistics& s) {
  if (!SpreadIsLarge(s.totals)) return std::nullopt;
  char text[160];
  // snprintf cuts a text longer than 159 characters instead of overrunning the array, so longer
  // wording needs a larger one. The limit is printed without decimals, so a fraction of a percent
  // in it would not show.
  std::snprintf(text, sizeof text,
                "warning: the total times spread %.2f %% over %zu runs (more "
                "than %.0f %%): the machine was busy, the figures are "
                "uncertain",
                s.totals.relativeSpread * 100.0, s.totals.count,
                kLargeSpread * 100.0);
  return text;
}

std::vector<std::string> HistoryLines(const HistoryLineCounts& history,
                                      std::span<const WorkHistory> summaries) {
  std::vector<std::string> lines;
  lines.push_back(std::string(kHistoryFileName) + ": " +
                  std::to_string(history.entries) + " runs, " +
                  std::to_string(history.skippedLines) + " lines skipped");
  // Without works the counts stand alone, with no table header under them.
  if (summaries.empty()) return lines;

  constexpr std::size_t kColumns = 8;
  using Row = std::array<std::string, kColumns>;
  const Row header = {"digits", "method",   "threads",  "runs",
                      "best s", "median s", "latest s", "unverified"};
  // The least widths, each with a space before its header.
  std::array<std::size_t, kColumns> widths = {7, 11, 8, 6, 12, 12, 12, 12};
  // A dash marks a time that is not known, where HistoryJson gives null.
  const auto cell = [](std::optional<microseconds> t) {
    return t ? SecondsText(*t) : std::string("-");
  };
  std::vector<Row> rows;
  for (const WorkHistory& h : summaries) {
    // A count without a run has no method or threads to show.
    const bool ran = h.runs > 0;
    // The cells must follow the order of the header. The method passes through PrintableAscii
    // because widths are counted in bytes, which match screen columns only for ASCII; HistoryJson
    // passes it on as stored.
    rows.push_back({std::to_string(h.work.digits),
                    ran ? PrintableAscii(h.work.method) : "-",
                    ran ? std::to_string(h.work.threads) : "-",
                    std::to_string(h.runs), cell(h.Best()), cell(MedianOf(h)),
                    cell(LatestOf(h)), std::to_string(h.unverified)});
  }
  // A wider value widens its column, and a space stays before it.
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < kColumns; ++i) {
      // An 11-character method, for example, widens its column from 11 to 12.
      widths[i] = std::max(widths[i], row[i].size() + 1);
    }
  }
  const auto line = [&widths](const Row& row) {
    std::string text;
    for (std::size_t i = 0; i < kColumns; ++i) {
      // Pads on the left, so columns align right. The subtraction is unsigned and would wrap if a
      // cell were longer than its width. Rows were measured above, but the header was not, so each
      // starting width must be at least as long as its header.
      text.append(widths[i] - row[i].size(), ' ');
      text += row[i];
    }
    return text;
  };
  lines.push_back(line(header));
  for (const Row& row : rows) lines.push_back(line(row));
  return lines;
}

Json RunJson(const FinishedRun& run) {
  const ComputeOutcome& o = run.outcome;
  // The ordered JSON type keeps insertion order, so the order of these assignments is the order of
  // the keys in the output.
  Json json;
  json["digits"] = o.digitCount;
  json["first_pass_seconds"] = SecondsJson(PreciseTime(o.firstPass));
  json["seconds"] = SecondsJson(PreciseTime(o.total));
  json["started"] = IsoLocalTimeText(o.startDate);
  json["kernel"] = o.kernel;
  json["threads"] = o.threads;
  json["requested_threads"] = run.requestedThreads;
  json["threads_capped"] = o.threadsCapped;
  json["verified"] = o.verified;
  // An empty name means that no check failed, and it is given as null.
  json["check_failed"] =
      o.checkFailed.empty() ? Json(nullptr) : Json(o.checkFailed);
  json["check"] = NamesOf(o.check).key;
  json["method"] = MethodName(o.method);
  json["check_seconds"] = SecondsJson(PreciseTime(o.checkTime));
  json["best_seconds"] = o.bestSeconds ? Json(*o.bestSeconds) : Json(nullptr);
  json["best_precise_seconds"] = SecondsJson(run.preciseBest);
  json["digits_sha256"] = o.digitsSha256;
  return json;
}

Json MachineJson(const MachineFacts& facts) {
  // The library reads a list of pairs that each begin with a string as an object; an element of
  // another shape would turn the whole list into an array.
  return {{"os", facts.osName},
          {"os_release", facts.osRelease},
          {"os_version", facts.osVersion},
          {"logical_processors", facts.logicalProcessors},
          {"physical_cores", facts.physicalCores},
          {"memory_bytes", facts.installedMemoryBytes},
          {"timer", facts.timerName},
          {"timer_resolution_seconds", facts.timerResolutionSeconds}};
}

// Adds to the caller's object in place, so the keys come after those already there. Peak memory
// stays outside "machine" because it describes the process.
void AddMachine(Json& json, const MachineFacts& facts) {
  json["machine"] = MachineJson(facts);
  json["peak_memory_bytes"] = facts.peakResidentBytes;
  json["version"] = ProgramVersion();
}

Json RepeatJson(std::int32_t digits, std::span<const FinishedRun> runs,
                const std::optional<RepeatStatistics>& s, bool withRuns) {
  Json json;
  json["digits"] = digits;
  if (withRuns) {
    // Set before the loop so that no runs gives an empty array instead of a missing key.
    json["runs"] = Json::array();
    for (const FinishedRun& run : runs) json["runs"].push_back(RunJson(run));
  } else {
    // Counts every run passed in, while "count" in the statistics covers the verified ones only.
    json["run_count"] = runs.size();
  }
  if (s) {
    // The spread stays a fraction here, not the percentage of RepeatLine: 0.2142857 becomes
    // 0.214286.
    json["statistics"] = {
        {"count", s->totals.count},
        {"min_seconds", SecondsJson(s->totals.min)},
        {"median_seconds", SecondsJson(s->totals.median)},
        {"max_seconds", SecondsJson(s->totals.max)},
        {"relative_spread", SixDecimals(s->totals.relativeSpread)},
        {"fastest_first_pass_seconds", SecondsJson(s->fastestFirstPass)},
        {"mean_seconds", SecondsJson(s->totals.mean)},
        {"standard_deviation_seconds",
         SecondsJson(s->totals.standardDeviation)},
        {"large_spread", SpreadIsLarge(s->totals)}};
  } else {
    json["statistics"] = nullptr;
  }
  return json;
}

Json HistoryJson(const HistoryLineCounts& history,
                 std::span<const WorkHistory> summaries) {
  Json json;
  json["version"] = ProgramVersion();
  json["file"] = kHistoryFileName;
  json["runs"] = history.entries;
  json["skipped_lines"] = history.skippedLines;
  json["digit_counts"] = Json::array();
  for (const WorkHistory& h : summaries) {
    // One object per work, so the same digit count can appear several times with different methods
    // or threads. A row without runs has null for both, as the table has dashes.
    json["digit_counts"].push_back(
        {{"digits", h.work.digits},
         {"method", h.runs > 0 ? Json(h.work.method) : Json(nullptr)},
         {"threads", h.runs > 0 ? Json(h.work.threads) : Json(nullptr)},
         {"runs", h.runs},
         {"best_seconds", SecondsJson(h.Best())},
         {"median_seconds", SecondsJson(MedianOf(h))},
         {"latest_seconds", SecondsJson(LatestOf(h))},
         {"unverified", h.unverified}});
  }
  return json;
}

std::vector<SharedResultField> SharedResultFieldsOf(
    const FinishedRun& run, const MachineFacts& facts,
    const ResultFileDigest& digest) {
  const ComputeOutcome& o = run.outcome;
  // Every value is text, whatever its type in the JSON. IntactResultLine looks several of these
  // fields up by name, so renaming one here must be matched there. The two hashes have different
  // sources: "pi_dat_sha256" comes from the file's digest, "digits_sha256" from the run's outcome.
  return {
      {"digits", std::to_string(o.digitCount)},
      {"method", std::string(MethodName(o.method))},
      {"threads", std::to_string(o.threads)},
      {"requested_threads", std::to_string(run.requestedThreads)},
      {"kernel", o.kernel},
      {"started", IsoLocalTimeText(o.startDate)},
      {"first_pass_seconds", SecondsText(PreciseTime(o.firstPass))},
      {"total_seconds", SecondsText(PreciseTime(o.total))},
      {"verified", o.verified ? "true" : "false"},
      {"check", std::string(NamesOf(o.check).key)},
      {"check_seconds", SecondsText(PreciseTime(o.checkTime))},
      {"last_digits", digest.lastDigits},
      {"pi_dat_sha256", digest.sha256},
      {"digits_sha256", o.digitsSha256},
      {"version", std::string(ProgramVersion())},
      {"cpu", CpuModelName()},
      {"logical_processors", std::to_string(facts.logicalProcessors)},
      {"physical_cores", std::to_string(facts.physicalCores)},
      {"memory_bytes", std::to_string(facts.installedMemoryBytes)},
      {"os", OperatingSystemText(facts)},
      {"os_version", facts.osVersion},
      {"timer", facts.timerName},
      {"timer_resolution_seconds",
       ResolutionText(facts.timerResolutionSeconds)},
  };
}

std::string IntactResultLine(const std::string& fileName,
                             const SharedResultCheck& check) {
  // A field the file lacks becomes empty text, so the line is still built with a gap in it.
  const auto value = [&check](std::string_view name) {
    return std::string(check.Value(name).value_or(""));
  };
  return fileName + ": intact: " + value("digits") + " digits by " +
         value("method") + ", threads " + value("threads") + ", total " +
         value("total_seconds") + " s, verified " + value("verified") + " (" +
         value("check") + "), pi.dat sha256 " + value("pi_dat_sha256");
}

std::string JsonLine(const Json& json) {
  // An indent of -1 keeps the object on one line, and false leaves non-ASCII characters unescaped.
  // The library's default handler would throw on invalid UTF-8, which a file name or a stored
  // method could contain.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace dorvane::cli
