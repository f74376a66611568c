// The commands dorvane-cli runs, each printing its lines or its JSON on
// standard output and its failures on standard error. Each returns the exit
// status: 0 on success, 1 when the run failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/compute_command.h"

namespace dorvane::cli {

// One computation of digits decimals on threads threads by method.
//
// Like RepeatCommand, it first estimates the run's peak memory
// (EstimateRunMemory) and refuses at once, with exit status 1 and a
// message naming both figures, when that exceeds the machine's available
// memory. A test build's seam (test_seams.h) stands in for the machine's
// figure, so that the tests can see the refusal on any machine.
//
// With a resultFile, a verified run then writes the result file to share
// there (files/shared_result.h); a resultFile that is one of the program's
// own data files is refused before the run starts.
int ComputeCommand(std::int32_t digits, bool json, std::int32_t threads,
                   ComputeMethod method = ComputeMethod::Machin,
                   const std::string& resultFile = {});

// Checks a result file that --result wrote: 0 and one line on standard
// output when it is intact; 1 and the reason on standard error when it was
// edited or is not one.
int CheckResultCommand(const std::string& fileName);

// count computations in a row, then their statistics; stops at the first
// failed one. summaryOnly: nothing but the statistics (and the warning of a
// large spread), no progress lines and no line or object per run.
int RepeatCommand(std::int32_t digits, int count, bool json,
                  std::int32_t threads,
                  ComputeMethod method = ComputeMethod::Machin,
                  bool summaryOnly = false);

// The summary of the run history, of every digit count or of one.
int HistoryCommand(std::optional<std::int32_t> digits, bool json);

// Draws pi-history.csv as an SVG picture in fileName (saved atomically):
// the runs of digits in order, or without digits the best time of every
// count.
int PlotCommand(const std::string& fileName,
                std::optional<std::int32_t> digits);

// The best time of every digit count, as the window's records view.
int RecordsCommand();

}  // namespace dorvane::cli
