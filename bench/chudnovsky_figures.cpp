// Chudnovsky's series (engine/chudnovsky/), its checks timed apart, beside
// Arb's pi (bench/arb_pi.h, Linux only) on as many threads: the field's
// fastest open library as the peer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef DORVANE_BENCH_ARB
#include "bench/arb_pi.h"
#endif
#include "bench/bench.h"
#include "engine/chudnovsky/chudnovsky.h"

namespace dorvane::bench {

namespace {

// The figures of Chudnovsky's series at one count on one thread count: the
// computation (series, square root, division, conversion to decimals) and,
// apart, its checks, over repeats runs whose texts must all be `expected`
// ("3." and the decimals; taken from the first run when empty).
struct ChudnovskyFigures {
  Figure computation;
  Figure check;
};

ChudnovskyFigures Chudnovsky(std::int64_t digits, std::int32_t threads,
                             int repeats, std::string& expected, bool& same) {
  const std::string count = std::to_string(digits);
  const std::string key = count + (threads == 1 ? "_one_thread" : "_every_cpu");
  ChudnovskyFigures figures{
      {"chudnovsky_" + key,
       "chudnovsky " + count + " on " + Threads(threads),
       {}},
      {"chudnovsky_check_" + key,
       "chudnovsky's check " + count + " on " + Threads(threads),
       {}}};
  same = true;
  for (int r = 0; r < repeats; ++r) {
    chudnovsky::Options options;
    options.digitCount = digits;
    options.threads = threads;
    std::string text;
    text.reserve(static_cast<std::size_t>(digits) + 4);
    chudnovsky::PiComputation pi(options);
    const chudnovsky::Check verdict =
        pi.WriteText([&text](std::string_view piece) { text.append(piece); });
    figures.computation.samples.push_back(pi.seconds().Computation());
    figures.check.samples.push_back(pi.seconds().check);
    if (verdict != chudnovsky::Check::kPassed) {
      // A failed check writes no text: the figure fails.
      std::fprintf(
          stderr, "dorvane-bench: %s: result wrong, the %s check failed\n",
          figures.computation.name.c_str(), chudnovsky::CheckName(verdict));
      same = false;
      return figures;
    }
    text.resize(text.rfind('e'));  // "3." and the decimals
    if (expected.empty()) expected = text;
    same = same && verdict == chudnovsky::Check::kPassed && text == expected;
  }
  return figures;
}

#ifdef DORVANE_BENCH_ARB
// repeats runs of Arb's pi on `threads` threads, whose decimals must be
// those of `expected` but for the last, which Arb rounds.
Figure Arb(std::int64_t digits, std::int32_t threads, int repeats,
           const std::string& expected, bool& same) {
  const std::string count = std::to_string(digits);
  Figure figure{"arb_" + count + (threads == 1 ? "_one_thread" : "_every_cpu"),
                "arb " + count + " on " + Threads(threads),
                {}};
  same = true;
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    const std::string arb = ArbPi(digits, threads);
    figure.samples.push_back(SecondsSince(start));
    same = same && arb.size() >= expected.size() &&
           arb.compare(0, expected.size() - 1, expected, 0,
                       expected.size() - 1) == 0;
  }
  return figure;
}
#endif

}  // namespace

bool ChudnovskyCounts(Bench& bench, Results& results) {
  constexpr std::int64_t kMillion = 1000000;
  constexpr std::int64_t kTenMillion = 10000000;
  const std::int32_t cpus = bench.cpus;
  Report& report = bench.report;
  // The million digits must be the passes'.
  std::string expected =
      Decimals(results.million, static_cast<std::int32_t>(kMillion));
  bool same = false;
  for (const std::int64_t digits : {kMillion, kTenMillion}) {
    if (digits != kMillion) expected.clear();
    const int chudnovskyRepeats =
        std::min(bench.options.repeats, digits > kMillion ? 2 : 3);
    const ChudnovskyFigures one =
        Chudnovsky(digits, 1, chudnovskyRepeats, expected, same);
    if (!same) return Differs("Chudnovsky's series and the passes", digits);
    const ChudnovskyFigures every =
        Chudnovsky(digits, cpus, chudnovskyRepeats, expected, same);
    if (!same) {
      return Differs("Chudnovsky's series on 1 and more threads", digits);
    }
    std::string text = Format(
        "%7lld digits: chudnovsky %.3f s on 1 thread, %.3f s on %d threads "
        "(medians, checks apart: %.3f s, %.3f s)",
        static_cast<long long>(digits), one.computation.Median(),
        every.computation.Median(), static_cast<int>(cpus), one.check.Median(),
        every.check.Median());
    std::vector<Figure> peers;
#ifdef DORVANE_BENCH_ARB
    peers.push_back(Arb(digits, 1, chudnovskyRepeats, expected, same));
    if (!same) return Differs("Arb and Chudnovsky's series", digits);
    peers.push_back(Arb(digits, cpus, chudnovskyRepeats, expected, same));
    if (!same) return Differs("Arb and Chudnovsky's series", digits);
    text +=
        Format("; arb %.3f s on 1 thread, %.3f s on %d threads",
               peers[0].Median(), peers[1].Median(), static_cast<int>(cpus));
    if (digits == kTenMillion) {
      results.chudnovskyVersusArb =
          peers[0].Median() / one.computation.Median();
    }
#endif
    report.Line(text);
    for (const Figure* f :
         {&one.computation, &one.check, &every.computation, &every.check}) {
      report.Add(*f);
    }
    for (const Figure& peer : peers) report.Add(peer);
    if (digits == kMillion) {
      results.chudnovskyMillion = one.computation.Median();
    } else {
      results.chudnovskyThreadsSpeedup =
          one.computation.Median() / every.computation.Median();
    }
  }
  return true;
}

}  // namespace dorvane::bench
