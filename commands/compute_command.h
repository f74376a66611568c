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
  bool verified = false;  // the text matched the true expansion
  std::optional<std::int32_t> bestSeconds;  // the record after this run
};

struct ComputeEnvironment {
  CommandClock clock = CommandClock::System();
  // Called after the second pass, before the rendering. Tests use it to
  // play a machine that miscomputes.
  std::function<void(SeriesArrays&)> afterPasses;
};

// Runs the compute command for the drop-down's selected index. Everything it
// shows goes through ui. File errors (pi.dat cannot be written) leave as
// FileError before anything is logged or recorded.
ComputeOutcome RunComputeCommand(std::int32_t sizeIndex, CommandUi& ui,
                                 const ComputeEnvironment& environment = {});

}  // namespace dorvane
