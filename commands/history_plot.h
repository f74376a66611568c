// The run history as a picture: plain SVG 1.1 text, with axes, tick labels,
// units, a title and a legend, that any browser shows. Pure text generation
// from a list of runs; the caller reads the history and writes the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
  // Its place among the runs of its count, from 1 (RunTimesSelection); 0:
  // its place in the list given to RunTimesSvg.
  std::int64_t number = 0;
};

// The run as the history holds it.
PlotRun PlotRunOf(const HistoryEntry& entry);

// The total time of every run of digitCount, in the list's order (the
// history's: oldest first), one series per kernel, threads and method, the
// best verified run of each series marked with a ring and unverified runs
// with a cross. Seconds on a linear axis from 0. Without a run of that count
// the picture says so. runCount is how many runs the count has in all when
// runs holds a selection of them (RunTimesSelection), numbered: the axis
// then spans them all, and the picture says how many were left out.
std::string RunTimesSvg(std::span<const PlotRun> runs, std::int32_t digitCount,
                        std::int64_t runCount = 0);

// The most runs RunTimesSvg is given by RunTimesSelection: a picture of
// more would be too large for a browser to draw, and no clearer.
inline constexpr std::int64_t kMaxDrawnRuns = 2000;

// Whether two runs belong to one series of RunTimesSvg: the same kernel,
// threads and method.
bool SameSeries(const PlotRun& a, const PlotRun& b);

// The runs of one count that its picture draws, taken from the history's
// runs of that count one at a time, oldest first, in memory that does not
// grow with their number: all of them up to kMaxDrawnRuns; beyond, the runs
// fall in kMaxDrawnRuns / (2 * seriesCount) stretches of neighbours, and of
// each series each stretch keeps its fastest and its slowest run, and each
// series its best verified run: at most kMaxDrawnRuns + seriesCount runs.
class RunTimesSelection {
 public:
  // runCount and seriesCount: how many runs will be added, and of how many
  // series (kernel, threads, method), as a first pass counted them.
  RunTimesSelection(std::int64_t runCount, std::int64_t seriesCount);
  void Add(const PlotRun& run);
  // The runs kept, numbered, in their order.
  std::vector<PlotRun> Take();
  std::int64_t runCount() const { return runCount_; }

 private:
  struct Kept {
    std::int64_t stretch = 0;
    std::size_t series = 0;
    PlotRun fastest;
    PlotRun slowest;
  };
  std::int64_t runCount_;
  std::int64_t stretches_;
  std::int64_t added_ = 0;
  std::vector<PlotRun> series_;     // the first run of each series
  std::vector<PlotRun> best_;       // each series' best verified, if any
  std::vector<Kept> kept_;          // of the current and earlier stretches
  std::size_t currentStretch_ = 0;  // where the current stretch begins
};

// The best verified total time of every digit count, one line per method,
// digits and seconds both on logarithmic axes: how each method's time grows
// with the count. Without a verified run the picture says so.
std::string BestTimesSvg(std::span<const PlotRun> runs);

}  // namespace dorvane
