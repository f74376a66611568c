// Both passes of the fast kernel on a named kernel and threads, with the
// knobs that let a small count take the paths of a large one, for the tests
// that hold them against a reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/machin/kernel.h"
#include "engine/machin/kernel/pass.h"
#include "engine/machin/series.h"
#include "tests/engine/straight_reference.h"

namespace dorvane::testing {

// Both passes of a fast run, with how their blocks ran.
struct FastResult {
  Passes passes;
  kernel::BlockReport reports[2];
};

// How a fast pass is run: on which kernel, threads, and the knobs that let
// a small count take the paths of a large one.
struct FastRun {
  std::string_view kernel;
  std::int32_t threads = 1;
  std::int32_t halfStepsBetweenNormalising =
      kernel::kMaxHalfStepsBetweenNormalising;
  std::int32_t correctedAbove = kernel::kMaxPlainDivisor;
  std::int64_t minSegmentPairs = kernel::kMinSegmentPairs;
};

inline std::string Label(const FastRun& run) {
  return "kernel " + std::string(run.kernel) + ", " +
         std::to_string(run.threads) + " threads, normalising every " +
         std::to_string(run.halfStepsBetweenNormalising) +
         " half-steps, corrected above " + std::to_string(run.correctedAbove) +
         ", segments of at least " + std::to_string(run.minSegmentPairs) +
         " pairs";
}

inline FastResult FastPasses(const FastRun& run, std::int32_t digits) {
  SeriesArrays a = AllocateSeriesArrays(digits);
  FastResult p;
  PassOptions options;
  options.threads = run.threads;
  for (const bool first : {true, false}) {
    PassTrace trace;
    kernel::BlockReport& report = p.reports[first ? 0 : 1];
    kernel::RunKernelPass(run.kernel, a, first ? kFirstPass : kSecondPass,
                          &trace, &report, run.halfStepsBetweenNormalising,
                          options, run.correctedAbove, run.minSegmentPairs);
    (first ? p.passes.first : p.passes.second) = Snapshot(a, trace);
  }
  return p;
}

}  // namespace dorvane::testing
