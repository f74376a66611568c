// The run history as a picture: plain SVG 1.1 text, with axes, tick labels,
// units, a title and a legend, that any browser shows. Pure text generation
// from a list of runs; the caller reads the history and writes the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "files/run_history.h"

namespace dorvane {

// One run as the pictures need it (a line of the run history).
struct PlotRun {
  std::string start;  // when it started, as the history gives it
  std::int32_t digits = 0;
  std::chrono::microseconds total{};
  std::string kernel;
  std::int32_t threads = 1;
  std::string method = "machin";
  bool verified = false;
};

// The run as the history holds it.
PlotRun PlotRunOf(const HistoryEntry& entry);

// The total time of every run of digitCount, in the list's order (the
// history's: oldest first), one series per kernel, threads and method, the
// best verified run of each series marked with a ring and unverified runs
// with a cross. Seconds on a linear axis from 0. Without a run of that count
// the picture says so.
std::string RunTimesSvg(std::span<const PlotRun> runs, std::int32_t digitCount);

// The best verified total time of every digit count, one line per method,
// digits and seconds both on logarithmic axes: how each method's time grows
// with the count. Without a verified run the picture says so.
std::string BestTimesSvg(std::span<const PlotRun> runs);

}  // namespace dorvane
