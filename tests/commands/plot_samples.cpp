// Writes the history's pictures of the sample runs into the folder given as
// the only argument, for check_svg.py.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "commands/history_plot.h"
#include "tests/support/plot_runs.h"

namespace {

// Draws the sample runs and the two empty cases into four SVG files, and tells the result by exit
// status: 0 when all are written, 1 when a write fails, 2 for a wrong argument count. Write
// flushes before it tests the stream, so an error held back by buffering still counts.
bool Write(const std::string& path, const std::string& svg) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << svg;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plot_samples FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<dorvane::PlotRun> runs = dorvane::testing::SampleRuns();
  // The && chain stops at the first file that fails, so later ones are then not written.
  const bool written =
      Write(folder + "/runs.svg", dorvane::RunTimesSvg(runs, 10000)) &&
      Write(folder + "/best.svg", dorvane::BestTimesSvg(runs)) &&
      Write(folder + "/runs-empty.svg", dorvane::RunTimesSvg(runs, 20000)) &&
      Write(folder + "/best-empty.svg", dorvane::BestTimesSvg({}));
  if (!written) {
    std::fprintf(stderr, "plot_samples: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
