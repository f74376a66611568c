// A small run history for the pictures' tests: 10000 digits run by two
// kernels at one and two threads, one run unverified; two methods over
// three digit counts; and a kernel name that needs escaping in XML.
#pragma once

#include <chrono>
#include <vector>

#include "commands/history_plot.h"

namespace dorvane::testing {

inline PlotRun SampleRun(std::int32_t digits, std::int64_t microseconds,
                         const char* kernel, std::int32_t threads,
                         const char* method, bool verified = true) {
  PlotRun run;
  run.start = "2026-05-01T12:00:00+09:00";
  run.digits = digits;
  run.total = std::chrono::microseconds(microseconds);
  run.kernel = kernel;
  run.threads = threads;
  run.method = method;
  run.verified = verified;
  return run;
}

// Of 10000 digits: three series of machin (avx2 at 1 and 2 threads, and
// "a<b>&c" at 1), the fastest avx2 run of all unverified, so that the best
// of its series is the 0.012 s run. Chudnovsky at 10000, 100000 and
// 1000000 digits; machin also at 100000.
inline std::vector<PlotRun> SampleRuns() {
  return {
      SampleRun(10000, 15000, "avx2", 1, "machin"),
      SampleRun(10000, 9000, "avx2", 2, "machin"),
      SampleRun(10000, 12000, "avx2", 1, "machin"),
      SampleRun(10000, 5000, "avx2", 1, "machin", false),
      SampleRun(100000, 900000, "avx2", 1, "machin"),
      SampleRun(10000, 16000, "a<b>&c", 1, "machin"),
      SampleRun(10000, 2000, "gmp", 1, "chudnovsky"),
      SampleRun(100000, 30000, "gmp", 1, "chudnovsky"),
      SampleRun(1000000, 400000, "gmp", 1, "chudnovsky"),
      SampleRun(10000, 8000, "avx2", 2, "machin"),
      SampleRun(100000, 25000, "gmp", 1, "chudnovsky", false),
  };
}

}  // namespace dorvane::testing
