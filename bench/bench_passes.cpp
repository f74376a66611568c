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
//
// Every figure is measured repeats times (default 5; the plain passes and
// GMP at most 3 times at 100000 digits, Chudnovsky and Arb at most 3 times
// at 1,000,000, everything else at most twice at 1,000,000 and more) and
// reported as the minimum, median and maximum with the relative spread
// (max - min) / median; a spread above 10 % is warned about on standard
// error, since the figure is then uncertain. Ratios are of medians. --json
// prints one JSON object instead of the text: per figure its min, median,
// max, spread and every sample, in seconds at full resolution.
// DORVANE_KERNEL chooses the kernel as it does for the program. The last
// lines of the text are
//   speedup 100000: <straight seconds / fast seconds>
//   threads speedup 1000000: <one thread's seconds / every CPU's seconds>
//   chudnovsky threads speedup 10000000: <the same for Chudnovsky's series>
//   chudnovsky vs arb 10000000: <Arb's seconds / Chudnovsky's, one thread>
//   chudnovsky vs machin 1000000: <fast passes' seconds / Chudnovsky's,
//                                  one thread>
// where Chudnovsky's seconds are its computation's, without its checks
// (Arb makes none).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef DORVANE_BENCH_ARB
#include "bench/arb_pi.h"
#endif
#include "bench/gmp_machin.h"
#include "commands/program_memory.h"
#include "commands/time_statistics.h"
#include "commands/version.h"
#include "engine/chudnovsky/chudnovsky.h"
#include "engine/machin/kernel.h"
#include "engine/machin/series.h"
#include "engine/render.h"
#include "files/text.h"
#include "platform/cpu_count.h"

namespace {

using dorvane::PassParameters;
using dorvane::SeriesArrays;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// A spread above this makes a figure uncertain, as in dorvane-cli --repeat.
using dorvane::kLargeSpread;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One measured figure: its samples in seconds, in the order taken.
struct Figure {
  std::string key;   // its name in the JSON: "fast_100000", ...
  std::string name;  // in the text: "fast 100000", ...
  std::vector<double> samples;

  double Min() const { return *std::ranges::min_element(samples); }
  double Max() const { return *std::ranges::max_element(samples); }
  // The middle sample; for an even count the mean of the two middle ones.
  double Median() const {
    std::vector<double> sorted = samples;
    std::ranges::sort(sorted);
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle]
                                  : (sorted[middle - 1] + sorted[middle]) / 2.0;
  }
  // (max - min) / median: 0.05 means within 5 % of the median.
  double Spread() const {
    const double median = Median();
    return median > 0.0 ? (Max() - Min()) / median : 0.0;
  }
};

// Seconds for pass 1 and pass 2 on fresh arrays.
template <typename Pass>
double TimeBothPasses(std::int32_t digits, Pass pass, SeriesArrays& arrays) {
  arrays = dorvane::AllocateSeriesArrays(digits);
  const auto start = Clock::now();
  pass(arrays, dorvane::kFirstPass);
  pass(arrays, dorvane::kSecondPass);
  return SecondsSince(start);
}

// repeats runs of the straight passes; the sum stays in reference.
Figure Straight(std::int32_t digits, int repeats, SeriesArrays& reference) {
  Figure figure{"straight_" + std::to_string(digits),
                "straight " + std::to_string(digits),
                {}};
  for (int r = 0; r < repeats; ++r) {
    figure.samples.push_back(TimeBothPasses(
        digits,
        [](SeriesArrays& a, const PassParameters& p) {
          dorvane::ArctanPassStraight(a, p);
        },
        reference));
  }
  return figure;
}

// repeats fast runs on the given threads; every run's sum must be that of
// reference (or becomes the reference when it is empty).
Figure Fast(std::string key, std::string name, std::int32_t digits,
            std::int32_t threads, int repeats, SeriesArrays& reference,
            bool& same) {
  Figure figure{std::move(key), std::move(name), {}};
  same = true;
  for (int r = 0; r < repeats; ++r) {
    SeriesArrays fast;
    figure.samples.push_back(TimeBothPasses(
        digits,
        [threads](SeriesArrays& a, const PassParameters& p) {
          dorvane::PassOptions options;
          options.threads = threads;
          dorvane::ArctanPass(a, p, options);
        },
        fast));
    if (reference.sum == nullptr) {
      reference = std::move(fast);
    } else if (std::memcmp(reference.sum, fast.sum,
                           sizeof(dorvane::Word) * (fast.last + 1)) != 0) {
      same = false;
    }
  }
  return figure;
}

// Seconds until `runs` independent one-thread runs, started at once, have
// all finished: what the machine gives that many busy threads that never
// wait for each other.
Figure IndependentRuns(std::int32_t digits, std::int32_t runs, int repeats) {
  Figure figure{
      "independent_runs_" + std::to_string(digits),
      std::to_string(runs) + " independent runs " + std::to_string(digits),
      {}};
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    {
      std::vector<std::jthread> threads;
      for (std::int32_t i = 0; i < runs; ++i) {
        threads.emplace_back([digits] {
          SeriesArrays arrays = dorvane::AllocateSeriesArrays(digits);
          dorvane::ArctanPass(arrays, dorvane::kFirstPass);
          dorvane::ArctanPass(arrays, dorvane::kSecondPass);
        });
      }
    }
    figure.samples.push_back(SecondsSince(start));
  }
  return figure;
}

const char* InstructionSet(std::string_view kernel) {
  if (kernel == "avx3") return "AVX-512, 8 doubles a vector";
  if (kernel == "avx2") return "AVX2 and FMA, 4 doubles a vector";
  if (kernel == "sse4") return "SSE4.1, 2 doubles a vector";
  return "plain C++ for the baseline x86-64";
}

// "3." and the decimals of a finished sum.
std::string Decimals(const SeriesArrays& a, std::int32_t digits) {
  const std::string text(dorvane::RenderPi(a, digits).get());
  return text.substr(0, text.rfind('e'));
}

// repeats runs of the GMP baseline, whose digits must be those of the fast
// sum.
Figure Gmp(std::int32_t digits, int repeats, const SeriesArrays& fast,
           bool& same) {
  same = true;
  Figure figure{
      "gmp_" + std::to_string(digits), "gmp " + std::to_string(digits), {}};
  const std::string expected = Decimals(fast, digits);
  for (int r = 0; r < repeats; ++r) {
    const auto start = Clock::now();
    const std::string gmp = dorvane::bench::GmpMachinPi(digits);
    figure.samples.push_back(SecondsSince(start));
    same = same && gmp == expected;
  }
  return figure;
}

// "1 thread", "2 threads".
std::string Threads(std::int32_t threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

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
    dorvane::chudnovsky::Options options;
    options.digitCount = digits;
    options.threads = threads;
    std::string text;
    text.reserve(static_cast<std::size_t>(digits) + 4);
    dorvane::chudnovsky::PiComputation pi(options);
    const dorvane::chudnovsky::Check verdict =
        pi.WriteText([&text](std::string_view piece) { text.append(piece); });
    figures.computation.samples.push_back(pi.seconds().Computation());
    figures.check.samples.push_back(pi.seconds().check);
    if (verdict != dorvane::chudnovsky::Check::kPassed) {
      // A failed check writes no text: the figure fails.
      std::fprintf(stderr,
                   "dorvane-bench: %s: result wrong, the %s check failed\n",
                   figures.computation.name.c_str(),
                   dorvane::chudnovsky::CheckName(verdict));
      same = false;
      return figures;
    }
    text.resize(text.rfind('e'));  // "3." and the decimals
    if (expected.empty()) expected = text;
    same = same && verdict == dorvane::chudnovsky::Check::kPassed &&
           text == expected;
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
    const std::string arb = dorvane::bench::ArbPi(digits, threads);
    figure.samples.push_back(SecondsSince(start));
    same = same && arb.size() >= expected.size() &&
           arb.compare(0, expected.size() - 1, expected, 0,
                       expected.size() - 1) == 0;
  }
  return figure;
}
#endif

int Differs(const char* what, std::int32_t digits) {
  std::fprintf(stderr, "dorvane-bench: %s differ at %d digits\n", what,
               static_cast<int>(digits));
  return 1;
}

// Prints the text lines, or collects the JSON.
class Report {
 public:
  explicit Report(bool json) : json_(json) {}

  void Line(const std::string& text) {
    if (!json_) std::printf("%s\n", text.c_str());
  }

  // The figure's line of statistics, a warning when its spread is large,
  // and its JSON object.
  void Add(const Figure& f) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "  %s: min %.6f s, median %.6f s, max %.6f s, spread %.1f "
                  "%% (%zu runs)",
                  f.name.c_str(), f.Min(), f.Median(), f.Max(),
                  f.Spread() * 100.0, f.samples.size());
    Line(text);
    if (f.Spread() > kLargeSpread) {
      std::fprintf(stderr,
                   "dorvane-bench: warning: %s spreads %.1f %% over %zu runs "
                   "(more than %.0f %%): the machine was busy, the figure is "
                   "uncertain\n",
                   f.name.c_str(), f.Spread() * 100.0, f.samples.size(),
                   kLargeSpread * 100.0);
    }
    figures_[f.key] = {{"min", f.Min()},
                       {"median", f.Median()},
                       {"max", f.Max()},
                       {"spread", f.Spread()},
                       {"samples", f.samples}};
  }

  void Set(const std::string& key, Json value) {
    values_[key] = std::move(value);
  }

  // The JSON object, when asked for.
  void Finish() {
    if (!json_) return;
    Json out = values_;
    out["figures"] = figures_;
    std::printf("%s\n", out.dump(2).c_str());
  }

 private:
  bool json_;
  Json values_ = Json::object();
  Json figures_ = Json::object();
};

std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: dorvane-bench [--gmp-million] [--json] [repeats]\n"
    "       dorvane-bench --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Times the kernels of Dorvane's Machin passes (plain and fast, at 10000\n"
    "and 100000 digits), Machin's formula on GMP integers, a million digits\n"
    "on one thread and on every CPU, and Chudnovsky's series at 1000000 and\n"
    "10000000 digits beside Arb's pi. Every figure is measured `repeats'\n"
    "times (default 5) and given as minimum, median, maximum and spread.\n"
    "\n"
    "  --gmp-million  time Machin's formula on GMP at 1000000 digits too\n"
    "                 (minutes)\n"
    "  --json         one JSON object with every sample instead of the text\n"
    "  --help         show this text\n"
    "  --version      show the program's name and version\n"
    "\n"
    "DORVANE_KERNEL=scalar times the portable kernel instead of the best.\n";

int main(int argc, char** argv) {
  dorvane::UseProgramMemory("dorvane-bench");
  // A line as soon as it is known, also into a file: the run is long.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bool gmpMillion = false;
  bool json = false;
  int repeats = 5;
  for (int i = 1; i < argc; ++i) {
    const bool alone = argc == 2;
    if (alone && (std::strcmp(argv[i], "--help") == 0 ||
                  std::strcmp(argv[i], "-h") == 0)) {
      return std::printf("%s%s", kUsage, kHelp) > 0 && std::fflush(stdout) == 0
                 ? 0
                 : 1;
    }
    if (alone && std::strcmp(argv[i], "--version") == 0) {
      const std::string_view version = dorvane::ProgramVersion();
      return std::printf("dorvane-bench %.*s\n",
                         static_cast<int>(version.size()),
                         version.data()) > 0 &&
                     std::fflush(stdout) == 0
                 ? 0
                 : 1;
    }
    if (std::strcmp(argv[i], "--gmp-million") == 0) {
      gmpMillion = true;
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      const std::optional<int> n = dorvane::ParseDecimal<int>(argv[i]);
      if (!n || *n < 1) {
        if (argv[i][0] == '-') {
          std::fprintf(stderr, "dorvane-bench: unknown option '%s'\n%s",
                       argv[i], kUsage);
        } else {
          std::fprintf(stderr,
                       "dorvane-bench: repeats must be a whole number of at "
                       "least 1, not '%s'\n%s",
                       argv[i], kUsage);
        }
        return 2;
      }
      repeats = *n;
    }
  }
  Report report(json);
  const std::string_view kernel = dorvane::ActiveKernelName();
  const std::int32_t cpus = dorvane::UsableCpuCount();
  report.Line(Format("kernel: %.*s (%s), %d cores",
                     static_cast<int>(kernel.size()), kernel.data(),
                     InstructionSet(kernel), static_cast<int>(cpus)));
  report.Set("kernel", std::string(kernel));
  report.Set("cpus", cpus);
  report.Set("repeats", repeats);
  report.Set("version", std::string(dorvane::ProgramVersion()));

  double speedup = 0.0;
  double fast100000 = 0.0;
  for (const std::int32_t digits : {10000, 100000}) {
    // The plain passes take seconds at 100000 digits.
    const int slowRepeats = digits > 10000 ? std::min(repeats, 3) : repeats;
    SeriesArrays straight;
    const Figure straightFigure = Straight(digits, slowRepeats, straight);
    bool same = false;
    const Figure fast =
        Fast("fast_" + std::to_string(digits), "fast " + std::to_string(digits),
             digits, 1, repeats, straight, same);
    if (!same) return Differs("fast and straight passes", digits);
    const Figure gmp = Gmp(digits, slowRepeats, straight, same);
    if (!same) return Differs("the GMP baseline and the passes", digits);
    speedup = straightFigure.Median() / fast.Median();
    fast100000 = fast.Median();
    std::string line = Format(
        "%7d digits: straight %.3f s, fast %.4f s (medians), speedup "
        "%.1f",
        static_cast<int>(digits), straightFigure.Median(), fast.Median(),
        speedup);
    line += Format("; gmp %.3f s", gmp.Median());
    report.Line(line);
    report.Add(straightFigure);
    report.Add(fast);
    report.Add(gmp);
    report.Set("speedup_" + std::to_string(digits), speedup);
  }

  constexpr std::int32_t kMillion = 1000000;
  constexpr std::int64_t kTenMillion = 10000000;
  const int millionRepeats = std::min(repeats, 2);
  SeriesArrays million;
  bool same = false;
  const Figure oneThread =
      Fast("fast_1000000_one_thread", "fast 1000000 on 1 thread", kMillion, 1,
           millionRepeats, million, same);
  if (!same) return Differs("repeated runs", kMillion);
  const Figure allCpus =
      Fast("fast_1000000_every_cpu",
           "fast 1000000 on " + std::to_string(cpus) + " threads", kMillion,
           cpus, millionRepeats, million, same);
  if (!same) return Differs("one thread and every CPU", kMillion);
  std::string line = Format(
      "%7d digits: fast %.3f s on 1 thread, %.3f s on %d threads (medians)",
      static_cast<int>(kMillion), oneThread.Median(), allCpus.Median(),
      static_cast<int>(cpus));
  std::optional<Figure> gmpMillionFigure;
  if (gmpMillion) {
    gmpMillionFigure = Gmp(kMillion, 1, million, same);
    if (!same) return Differs("the GMP baseline and the passes", kMillion);
    line += Format("; gmp %.1f s, %.1f times the fast time on 1 thread",
                   gmpMillionFigure->Median(),
                   gmpMillionFigure->Median() / oneThread.Median());
  }
  report.Line(line);
  report.Add(oneThread);
  report.Add(allCpus);
  if (gmpMillionFigure) report.Add(*gmpMillionFigure);
  // The threads' speedup can be no better than what the machine gives
  // independent work on as many threads.
  const Figure independent = IndependentRuns(kMillion, cpus, millionRepeats);
  const double work = cpus * oneThread.Median() / independent.Median();
  report.Line(
      Format("%7d digits: %d independent one-thread runs at once "
             "%.3f s, %.2f times the work of one",
             static_cast<int>(kMillion), static_cast<int>(cpus),
             independent.Median(), work));
  report.Add(independent);
  report.Set("independent_work_1000000", work);
  // time ~ digits^k between the two counts.
  const double growth =
      std::log(oneThread.Median() / fast100000) / std::log(10.0);
  report.Line(Format("growth exponent 100000 to 1000000: %.2f", growth));
  report.Set("growth_exponent", growth);

  // Chudnovsky's series, whose million digits must be the passes'.
  std::string expected = Decimals(million, kMillion);
  double chudnovskyMillion = 0.0;
  double chudnovskyThreadsSpeedup = 0.0;
  std::optional<double> versusArb;
  for (const std::int64_t digits : {std::int64_t{1000000}, kTenMillion}) {
    if (digits != kMillion) expected.clear();
    const int chudnovskyRepeats = std::min(repeats, digits > kMillion ? 2 : 3);
    const ChudnovskyFigures one =
        Chudnovsky(digits, 1, chudnovskyRepeats, expected, same);
    if (!same) return Differs("Chudnovsky's series and the passes", digits);
    const ChudnovskyFigures every =
        Chudnovsky(digits, cpus, chudnovskyRepeats, expected, same);
    if (!same)
      return Differs("Chudnovsky's series on 1 and more threads", digits);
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
      versusArb = peers[0].Median() / one.computation.Median();
    }
#endif
    report.Line(text);
    for (const Figure* f :
         {&one.computation, &one.check, &every.computation, &every.check}) {
      report.Add(*f);
    }
    for (const Figure& peer : peers) report.Add(peer);
    if (digits == kMillion) {
      chudnovskyMillion = one.computation.Median();
    } else {
      chudnovskyThreadsSpeedup =
          one.computation.Median() / every.computation.Median();
    }
  }

  const double threadsSpeedup = oneThread.Median() / allCpus.Median();
  report.Line(Format("speedup 100000: %.1f", speedup));
  report.Line(Format("threads speedup 1000000: %.2f", threadsSpeedup));
  report.Set("threads_speedup_1000000", threadsSpeedup);
  report.Line(Format("chudnovsky threads speedup 10000000: %.2f",
                     chudnovskyThreadsSpeedup));
  report.Set("chudnovsky_threads_speedup_10000000", chudnovskyThreadsSpeedup);
  if (versusArb) {
    report.Line(Format("chudnovsky vs arb 10000000: %.2f", *versusArb));
    report.Set("chudnovsky_vs_arb_10000000", *versusArb);
  } else {
    report.Line("chudnovsky vs arb 10000000: no Arb in this build");
  }
  const double versusMachin = oneThread.Median() / chudnovskyMillion;
  report.Line(Format("chudnovsky vs machin 1000000: %.1f", versusMachin));
  report.Set("chudnovsky_vs_machin_1000000", versusMachin);
  report.Finish();
  return 0;
}
