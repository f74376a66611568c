/*
 * Runs the multiplication benchmark, its text on standard error under --json, on standard output
 * otherwise.
 */
#include <cstdio>

#include "bench/bench.h"
#include "bench/bench_multiply.h"

namespace dorvane::bench {

bool MultiplyFigures(Bench& bench, Results&) {
  BenchMultiply(bench.options.json ? stderr : stdout, 22);
  return true;
}

}  // namespace dorvane::bench
