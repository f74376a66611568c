// The stress test's lines as a terminal shows them: the live line, the line
// of a wrong result and the summary. Plain ASCII.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "commands/stress_command.h"

namespace dorvane {

// How a stress test's end is named: in words in the summary's heading, and
// by a short key for machine-readable output.
struct StressEndNames {
  const char* heading;  // "stopped at the first error"
  const char* key;      // "first error"
};
StressEndNames NamesOf(StressEnd end);

// "0:01:02" (hours unpadded): a duration cut to the whole second.
std::string StressClockText(std::chrono::steady_clock::duration elapsed);

// "stress 0:00:12: 34 runs, 0 errors", and ", all threads together" while
// they compute one result together.
std::string StressStatusText(const StressStatus& status);

// "each thread", "together", "alternating": the mode as the terminal's
// option and the JSON name it.
std::string_view StressModeName(StressMode mode);

// "WRONG RESULT: thread 3 on processor 5 at 0:01:02.345 (its run 17):
// first wrong digit at decimal place 123457"; "on processors 2, 5" when
// the computation moved, "on an unknown processor" when none was seen;
// "all threads together at ... (their run 4)" for a computation they
// shared; "its own division check failed" when the computation's own check
// failed.
std::string StressErrorText(const StressError& error);

// The summary: a heading line ("stress test: machin, 100000 digits,
// 0:00:20, time up"), one line per thread ("thread 0: 12 runs, 0 errors,
// 36.0 runs/min"), one for the threads together ("all threads together:
// 3 runs, 0 errors, 9.0 runs/min") when they computed together, a total
// ("all threads: 24 runs, 0 errors") and, when a thread finished no
// computation, "NO VERDICT: ..." saying so.
std::vector<std::string> StressSummaryLines(const StressSummary& summary);

}  // namespace dorvane
