// dorvane-bench: times both passes of the formula, straight and on the fast
// kernel, at 10000 and 100000 digits, on fresh arrays each time; then the
// fast kernel at 1,000,000 digits on one thread and on every CPU the process
// may run on, and as many independent one-thread runs at once (what the
// machine can give the threads). Machin's formula on GMP integers
// (bench/gmp_machin.h) is timed at the same counts as a second baseline; at
// 1,000,000 digits it takes minutes, so only when asked for with
// --gmp-million. Then Chudnovsky's series at 1,000,000 and 10,000,000
// digits on one thread and on every CPU, its checks timed apart, beside
// Arb's pi (bench/arb_pi.h, Linux only) on as many threads: the field's
// fastest open library as the peer.
//
// Usage: dorvane-bench [--gmp-million] [--json] [repeats]
//        dorvane-bench --help | --version
// (bench/options.h).
//
// Every figure is measured repeats times (default 5; the plain passes and
// GMP at most 3 times at 100000 digits, Chudnovsky and Arb at most 3 times
// at 1,000,000, everything else at most twice at 1,000,000 and more) and
// reported as the minimum, median and maximum with the relative spread
// (max - min) / median (commands/time_statistics.h, to the microsecond); a
// spread above 10 % is warned about on standard error, since the figure is then
// uncertain. Ratios are of medians. --json prints one JSON object instead of
// the text: per figure its min, median, max, spread and every sample, in
// seconds at full resolution. DORVANE_KERNEL chooses the kernel as it does for
// the program, and a name this machine does not run ends the benchmark with
// status 2. The parts (bench/bench.h): Machin's formula
// (bench/machin_figures.cpp), Chudnovsky's series and Arb
// (bench/chudnovsky_figures.cpp), and the summary below. The last lines of the
// text are
//   speedup 100000: <straight seconds / fast seconds>
//   threads speedup 1000000: <one thread's seconds / every CPU's seconds>
//   chudnovsky threads speedup 10000000: <the same for Chudnovsky's series>
//   chudnovsky vs arb 10000000: <Arb's seconds / Chudnovsky's, one thread>
//   chudnovsky vs machin 1000000: <fast passes' seconds / Chudnovsky's,
//                                  one thread>
// where Chudnovsky's seconds are its computation's, without its checks
// (Arb makes none).
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/bench.h"
#include "bench/options.h"
#include "commands/program_memory.h"
#include "commands/version.h"
#include "engine/machin/kernel.h"
#include "platform/cpu_count.h"

namespace {

using dorvane::bench::Bench;
using dorvane::bench::Format;
using dorvane::bench::Report;
using dorvane::bench::Results;

const char* InstructionSet(std::string_view kernel) {
  if (kernel == "avx3") return "AVX-512, 8 doubles a vector";
  if (kernel == "avx2") return "AVX2 and FMA, 4 doubles a vector";
  if (kernel == "sse4") return "SSE4.1, 2 doubles a vector";
#if defined(__x86_64__)
  if (kernel == "scalar") return "plain C++ for the baseline x86-64";
#else
  if (kernel == "scalar") return "plain C++ for the baseline CPU";
#endif
  return "Highway's target of that name";
}

// The last lines: the ratios of medians.
void Summary(Bench& bench, const Results& results) {
  Report& report = bench.report;
  const double threadsSpeedup =
      results.fastMillionOneThread / results.fastMillionEveryCpu;
  report.Line(Format("speedup 100000: %.1f", results.speedup100000));
  report.Line(Format("threads speedup 1000000: %.2f", threadsSpeedup));
  report.Set("threads_speedup_1000000", threadsSpeedup);
  report.Line(Format("chudnovsky threads speedup 10000000: %.2f",
                     results.chudnovskyThreadsSpeedup));
  report.Set("chudnovsky_threads_speedup_10000000",
             results.chudnovskyThreadsSpeedup);
  if (results.chudnovskyVersusArb) {
    report.Line(Format("chudnovsky vs arb 10000000: %.2f",
                       *results.chudnovskyVersusArb));
    report.Set("chudnovsky_vs_arb_10000000", *results.chudnovskyVersusArb);
  } else {
    report.Line("chudnovsky vs arb 10000000: no Arb in this build");
  }
  const double versusMachin =
      results.fastMillionOneThread / results.chudnovskyMillion;
  report.Line(Format("chudnovsky vs machin 1000000: %.1f", versusMachin));
  report.Set("chudnovsky_vs_machin_1000000", versusMachin);
}

}  // namespace

int main(int argc, char** argv) {
  dorvane::UseProgramMemory("dorvane-bench");
  // A line as soon as it is known, also into a file: the run is long.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const dorvane::bench::Parsed parsed =
      dorvane::bench::ParseOptions(argc, argv);
  if (!parsed.options) return parsed.status;
  std::string_view kernel;
  try {
    kernel = dorvane::ActiveKernelName();
  } catch (const dorvane::UnknownKernel& e) {
    std::fprintf(stderr, "dorvane-bench: %s\n", e.what());
    return 2;
  }
  Bench bench{*parsed.options, kernel, dorvane::UsableCpuCount(),
              Report(parsed.options->json)};
  Report& report = bench.report;
  report.Line(Format("kernel: %.*s (%s), %d cores",
                     static_cast<int>(kernel.size()), kernel.data(),
                     InstructionSet(kernel), static_cast<int>(bench.cpus)));
  report.Set("kernel", std::string(kernel));
  report.Set("cpus", bench.cpus);
  report.Set("repeats", bench.options.repeats);
  report.Set("version", std::string(dorvane::ProgramVersion()));

  Results results;
  for (const auto part :
       {&dorvane::bench::MachinSmallCounts, &dorvane::bench::MachinMillion,
        &dorvane::bench::ChudnovskyCounts, &dorvane::bench::MultiplyFigures}) {
    if (!part(bench, results)) return 1;
  }
  Summary(bench, results);
  report.Finish();
  return 0;
}
