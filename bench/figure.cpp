/*
 * Turns raw timings into statistics and prints them as text lines or as one JSON object. A figure
 * holds only its samples and works out its statistics anew on each request. The report stores
 * figures and values in both modes, but prints the JSON only at the end, so Finish must follow the
 * last Add or Set. Warnings and mismatches go to standard error, apart from the JSON on standard
 * output.
 */
#include "bench/figure.h"

#include <cstdio>
#include <utility>

namespace dorvane::bench {

namespace {

double Seconds(std::chrono::microseconds time) {
  return std::chrono::duration<double>(time).count();
}

}  // namespace

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TimeStatistics Figure::Statistics() const {
  std::vector<std::chrono::microseconds> times;
  times.reserve(samples.size());
  for (const double seconds : samples) {
    // Rounds to the nearest microsecond rather than cutting off: 0.0123456 s becomes 12346 us, not
    // 12345.
    times.push_back(std::chrono::round<std::chrono::microseconds>(
        std::chrono::duration<double>(seconds)));
  }
  return StatisticsOf(std::move(times)).value();
}

double Figure::Min() const { return Seconds(Statistics().min); }
double Figure::Median() const { return Seconds(Statistics().median); }
double Figure::Max() const { return Seconds(Statistics().max); }
double Figure::Spread() const { return Statistics().relativeSpread; }

void Report::Line(const std::string& text) {
  if (!json_) std::printf("%s\n", text.c_str());
}

void Report::Add(const Figure& f) {
  // Taken once here, since Min, Median and Max would each convert all the samples again.
  const TimeStatistics s = f.Statistics();
  const double min = Seconds(s.min);
  const double median = Seconds(s.median);
  const double max = Seconds(s.max);
  char text[256];
  std::snprintf(text, sizeof text,
                "  %s: min %.6f s, median %.6f s, max %.6f s, spread %.1f "
                "%% (%zu runs)",
                f.name.c_str(), min, median, max, s.relativeSpread * 100.0,
                f.samples.size());
  Line(text);
  // As in dorvane-cli --repeat.
  if (SpreadIsLarge(s)) {
    std::fprintf(stderr,
                 "dorvane-bench: warning: %s spreads %.1f %% over %zu runs "
                 "(more than %.0f %%): the machine was busy, the figure is "
                 "uncertain\n",
                 f.name.c_str(), s.relativeSpread * 100.0, f.samples.size(),
                 kLargeSpread * 100.0);
  }
  // A second figure with the same key replaces the first. The samples stay unrounded, unlike min,
  // median and max.
  figures_[f.key] = {{"min", min},
                     {"median", median},
                     {"max", max},
                     {"spread", s.relativeSpread},
                     {"samples", f.samples}};
}

void Report::Set(const std::string& key, Json value) {
  values_[key] = std::move(value);
}

void Report::Finish() {
  if (!json_) return;
  Json out = values_;
  // Written after the copy, so it replaces a value that was Set under "figures".
  out["figures"] = figures_;
  std::printf("%s\n", out.dump(2).c_str());
}

bool Differs(const char* what, long long digits) {
  std::fprintf(stderr, "dorvane-bench: %s differ at %lld digits\n", what,
               digits);
  return false;
}

std::string Threads(std::int32_t threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

}  // namespace dorvane::bench
