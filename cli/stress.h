// The stress test on the terminal: a live line on standard error when that
// is a terminal, every wrong result named there at once, the summary (or
// one JSON object) on standard output at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "commands/compute_command.h"
#include "commands/stress_command.h"

namespace dorvane::cli {

struct StressCommandOptions {
  std::chrono::seconds duration{};
  std::int32_t digits = 0;
  std::int32_t threads = 1;
  ComputeMethod method = ComputeMethod::Machin;
  StressMode mode = StressMode::EachThread;
  bool stopOnError = false;
  bool json = false;
};

// Runs the test until the time is up, Ctrl-C (or SIGTERM, SIGHUP) or, with
// stopOnError, the first wrong result. Returns the exit status: 0 when
// every result was right and every thread finished one, 1 when one was
// wrong or a thread finished none, 128 + the signal's number when stopped
// by one with none wrong.
int StressCommand(const StressCommandOptions& options);

}  // namespace dorvane::cli
