// The compute command: from a selected size to pi.dat, the log line and the
// best time, with the progress lines and boxes the user sees. Toolkit-free,
// so that every front end runs the same sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "commands/clock.h"
#include "commands/command_ui.h"
#include "engine/digit_counts.h"
#include "engine/series.h"

namespace dorvane {

// An elapsed time as the history and the reports give it: cut to the
// microsecond, toward zero, as the whole seconds are cut to the second.
constexpr std::chrono::microseconds PreciseTime(
    std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
}

// What one press of the compute button did.
struct ComputeOutcome {
  bool ran = false;  // false: no valid size was selected
  std::int32_t digitCount = 0;
  std::time_t startDate = 0;
  // Elapsed times from the start instant, exact and in whole seconds.
  std::chrono::steady_clock::duration firstPass{};
  std::chrono::steady_clock::duration total{};
  std::int32_t firstPassSeconds = 0;
  std::int32_t totalSeconds = 0;
  std::string kernel;        // the series kernel that ran
  std::int32_t threads = 1;  // threads that ran the passes
  bool verified = false;     // the text matched the true expansion
  std::optional<std::int32_t> bestSeconds;  // the record after this run
};

struct ComputeEnvironment {
  CommandClock clock = CommandClock::System();
  // Called once the first pass's line has been shown, before the second
  // pass starts. Tests look at the front end there.
  std::function<void()> afterFirstPassShown;
  // Called after the second pass, before the rendering. Tests use it to
  // play a machine that miscomputes.
  std::function<void(SeriesArrays&)> afterPasses;
};

// Runs the compute command for the drop-down's selected index. Everything it
// shows goes through ui. File errors (pi.dat cannot be written) leave as
// FileError before anything is logged or recorded. Every finished
// computation, verified or not, adds one line to the run history, after the
// log line and the record; a history that cannot be written leaves as
// FileError too.
ComputeOutcome RunComputeCommand(std::int32_t sizeIndex, CommandUi& ui,
                                 const ComputeEnvironment& environment = {});

}  // namespace dorvane
