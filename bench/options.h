// dorvane-bench's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dorvane::bench {

struct Options {
  // Also Machin's formula on GMP at 1,000,000 digits (minutes).
  bool gmpMillion = false;
  // One JSON object instead of the text.
  bool json = false;
  // Runs of every figure (fewer for the slow ones).
  int repeats = 5;
};

// The options, or nothing when the program is to end with status: 0 after
// --help or --version (printed on standard output; 1 when that failed), 2
// after a message on standard error.
struct Parsed {
  std::optional<Options> options;
  int status = 0;
};

Parsed ParseOptions(int argc, char** argv);

}  // namespace dorvane::bench
