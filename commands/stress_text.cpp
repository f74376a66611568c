/*
 * Turns the plain structs of a stress test into ASCII strings and returns them; nothing here
 * prints, locks or keeps state, so the functions can be called in any order and from any thread.
 * The live line, the wrong-result line and the summary all take their times from StressClockText,
 * and the counts of runs and errors go through Counted. The summary also draws on NamesOf for its
 * heading and on StressLeftUntested to decide whether a closing line must say that the test proved
 * nothing.
 */
#include "commands/stress_text.h"

#include <charconv>

#include "files/text.h"

namespace dorvane {

namespace {

// std::to_chars ignores the locale, so the decimal separator is a point everywhere. It writes no
// terminating null, hence the string is built from the end pointer it returns.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

// Only exactly 1 takes the singular: 0 gives "0 errors".
std::string Counted(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

StressEndNames NamesOf(StressEnd end) {
  switch (end) {
    case StressEnd::TimeUp:
      return {"time up", "time up"};
    case StressEnd::FirstError:
      return {"stopped at the first error", "first error"};
    case StressEnd::Stopped:
      return {"interrupted", "stopped"};
  }
  // Reached only by a value that is none of the enumerators.
  return {"", "stopped"};
}

// Hours are not wrapped into days. 3725 seconds give 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725
// % 60 = 5, so "1:02:05".
std::string StressClockText(std::chrono::steady_clock::duration elapsed) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  return std::to_string(seconds / 3600) + ":" +
         TwoDigitText(static_cast<std::int32_t>(seconds / 60 % 60)) + ":" +
         TwoDigitText(static_cast<std::int32_t>(seconds % 60));
}

std::string StressStatusText(const StressStatus& status) {
  return "stress " + StressClockText(status.elapsed) + ": " +
         Counted(status.runs, "run", "runs") + ", " +
         Counted(status.errors, "error", "errors") +
         (status.together ? ", all threads together" : "");
}

std::string_view StressModeName(StressMode mode) {
  switch (mode) {
    case StressMode::EachThread:
      return "each thread";
    case StressMode::Together:
      return "together";
    case StressMode::Alternating:
      return "alternating";
  }
  return "";
}

std::string StressErrorText(const StressError& error) {
  std::string where;
  if (error.processors.empty()) {
    where = "on an unknown processor";
  } else {
    where = error.processors.size() == 1 ? "on processor " : "on processors ";
    for (std::size_t i = 0; i < error.processors.size(); ++i) {
      if (i > 0) where += ", ";
      where += std::to_string(error.processors[i]);
    }
  }
  // The part below the whole second, cut rather than rounded, as StressClockText cuts: 62345 ms
  // leave 345 to follow "0:01:02", and the two parts never disagree about the second.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(error.sinceStart)
          .count() %
      1000;
  std::string fraction = std::to_string(milliseconds);
  // Pads to three places, so 7 ms read ".007" and not ".7". The remainder by 1000 keeps a
  // non-negative time to three digits at most, which the unsigned subtraction relies on.
  fraction.insert(0, 3 - fraction.size(), '0');
  // A shared computation leaves the processors out, since ComputeOnce notes only those of the
  // thread that started it.
  const std::string who =
      error.together ? std::string("all threads together")
                     : "thread " + std::to_string(error.thread) + " " + where;
  const std::string what = error.checkFailed.empty()
                               ? "first wrong digit at decimal place " +
                                     std::to_string(error.firstWrongDigit)
                               : (error.together ? "their own " : "its own ") +
                                     error.checkFailed + " check failed";
  return "WRONG RESULT: " + who + " at " + StressClockText(error.sinceStart) +
         "." + fraction + (error.together ? " (their run " : " (its run ") +
         std::to_string(error.run) + "): " + what;
}

std::vector<std::string> StressSummaryLines(const StressSummary& summary) {
  std::vector<std::string> lines;
  lines.push_back("stress test: " + summary.method + ", " +
                  std::to_string(summary.digitCount) + " digits, " +
                  StressClockText(summary.elapsed) + ", " +
                  NamesOf(summary.end).heading);
  for (std::size_t i = 0; i < summary.threads.size(); ++i) {
    const StressThreadSummary& thread = summary.threads[i];
    lines.push_back("thread " + std::to_string(i) + ": " +
                    Counted(thread.runs, "run", "runs") + ", " +
                    Counted(thread.errors, "error", "errors") + ", " +
                    Fixed(thread.runsPerMinute, 1) + " runs/min");
  }
  // Decided by the mode and not by the count, so a shared computation that never finished still
  // shows as "0 runs".
  if (summary.mode != StressMode::EachThread) {
    const StressThreadSummary& together = summary.together;
    lines.push_back(
        "all threads together: " + Counted(together.runs, "run", "runs") +
        ", " + Counted(together.errors, "error", "errors") + ", " +
        Fixed(together.runsPerMinute, 1) + " runs/min");
  }
  lines.push_back("all threads: " + Counted(summary.runs, "run", "runs") +
                  ", " + Counted(summary.errors, "error", "errors"));
  // With an error found the verdict is already known, and a stopped test was cut short on purpose.
  // What remains is the case where StressExitStatus returns 1 although no result was wrong, and
  // this line tells the reader why.
  if (summary.end != StressEnd::Stopped && summary.errors == 0 &&
      StressLeftUntested(summary)) {
    lines.push_back(summary.runs == 0
                        ? "NO VERDICT: no computation finished in " +
                              StressClockText(summary.elapsed) +
                              "; take fewer digits or a longer duration"
                        : "NO VERDICT: a thread finished no computation in " +
                              StressClockText(summary.elapsed) +
                              "; take fewer digits or a longer duration");
  }
  return lines;
}

}  // namespace dorvane
