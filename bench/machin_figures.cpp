// Machin's formula: both passes straight and on the fast kernel, on fresh
// arrays each time, beside Machin's formula on GMP integers
// (bench/gmp_machin.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "bench/gmp_machin.h"
#include "engine/machin/series.h"
#include "engine/render.h"

namespace dorvane::bench {

namespace {

// Seconds for pass 1 and pass 2 on fresh arrays.
template <typename Pass>
double TimeBothPasses(std::int32_t digits, Pass pass, SeriesArrays& arrays) {
  arrays = AllocateSeriesArrays(digits);
  const auto start = Clock::now();
  pass(arrays, kFirstPass);
  pass(arrays, kSecondPass);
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
          ArctanPassStraight(a, p);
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
          PassOptions options;
          options.threads = threads;
          ArctanPass(a, p, options);
        },
        fast));
    if (reference.sum == nullptr) {
      reference = std::move(fast);
    } else if (std::memcmp(reference.sum, fast.sum,
                           sizeof(Word) * (fast.last + 1)) != 0) {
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
        // Each thread reads nothing shared and writes its own arrays.
        threads.emplace_back([digits] {
          SeriesArrays arrays = AllocateSeriesArrays(digits);
          ArctanPass(arrays, kFirstPass);
          ArctanPass(arrays, kSecondPass);
        });
      }
    }
    figure.samples.push_back(SecondsSince(start));
  }
  return figure;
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
    const std::string gmp = GmpMachinPi(digits);
    figure.samples.push_back(SecondsSince(start));
    same = same && gmp == expected;
  }
  return figure;
}

}  // namespace

std::string Decimals(const SeriesArrays& arrays, std::int32_t digits) {
  const std::string text(RenderPi(arrays, digits).get());
  return text.substr(0, text.rfind('e'));
}

bool MachinSmallCounts(Bench& bench, Results& results) {
  const int repeats = bench.options.repeats;
  Report& report = bench.report;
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
    const double speedup = straightFigure.Median() / fast.Median();
    results.speedup100000 = speedup;
    results.fast100000 = fast.Median();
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
  return true;
}

bool MachinMillion(Bench& bench, Results& results) {
  constexpr std::int32_t kMillion = 1000000;
  const std::int32_t cpus = bench.cpus;
  Report& report = bench.report;
  const int millionRepeats = std::min(bench.options.repeats, 2);
  SeriesArrays& million = results.million;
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
  results.fastMillionOneThread = oneThread.Median();
  results.fastMillionEveryCpu = allCpus.Median();
  std::string line = Format(
      "%7d digits: fast %.3f s on 1 thread, %.3f s on %d threads (medians)",
      static_cast<int>(kMillion), oneThread.Median(), allCpus.Median(),
      static_cast<int>(cpus));
  std::optional<Figure> gmpMillionFigure;
  if (bench.options.gmpMillion) {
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
      std::log(oneThread.Median() / results.fast100000) / std::log(10.0);
  report.Line(Format("growth exponent 100000 to 1000000: %.2f", growth));
  report.Set("growth_exponent", growth);
  return true;
}

}  // namespace dorvane::bench
