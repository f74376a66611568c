// What dorvane-bench's parts share: the run's settings and report, and the
// results one part hands to a later one. Each part times its figures, adds
// them to the report and returns false when two computations that must
// agree do not (after saying so on standard error); a new part is one
// function here and one call in bench/main.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bench/figure.h"
#include "bench/options.h"
#include "engine/machin/series.h"

namespace dorvane::bench {

struct Bench {
  Options options;
  std::string_view kernel;  // the fast passes' kernel
  std::int32_t cpus = 1;    // every CPU the process may run on
  Report report;
};

// Medians in seconds, and ratios of medians.
struct Results {
  double speedup100000 = 0.0;  // straight / fast, one thread
  double fast100000 = 0.0;
  double fastMillionOneThread = 0.0;
  double fastMillionEveryCpu = 0.0;
  // The million digits' sum, whose digits the other methods must give.
  SeriesArrays million;
  double chudnovskyMillion = 0.0;         // its computation, one thread
  double chudnovskyThreadsSpeedup = 0.0;  // at 10,000,000 digits
  std::optional<double> chudnovskyVersusArb;
};

// "3." and the decimals of a finished sum.
std::string Decimals(const SeriesArrays& arrays, std::int32_t digits);

// bench/machin_figures.cpp: the straight and fast passes and GMP at 10000
// and 100000 digits.
bool MachinSmallCounts(Bench& bench, Results& results);
// The fast passes at 1,000,000 digits on one thread and on every CPU, and
// as many independent one-thread runs at once.
bool MachinMillion(Bench& bench, Results& results);

// bench/chudnovsky_figures.cpp: Chudnovsky's series at 1,000,000 and
// 10,000,000 digits on one thread and on every CPU, beside Arb.
bool ChudnovskyCounts(Bench& bench, Results& results);

// bench/multiply_figures.cpp: our product against GMP's mpn_mul from 2^12
// to 2^22 limbs, on one thread and on every CPU (bench_multiply.h); its
// table and lines go to standard error with --json.
bool MultiplyFigures(Bench& bench, Results& results);

}  // namespace dorvane::bench
