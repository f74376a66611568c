// One measured figure of dorvane-bench and the report that prints the
// figures: text lines as they come, or one JSON object at the end.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/time_statistics.h"

namespace dorvane::bench {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

// One measured figure: its samples in seconds, in the order taken, and
// their statistics (commands/time_statistics.h, to the microsecond).
struct Figure {
  std::string key;   // its name in the JSON: "fast_100000", ...
  std::string name;  // in the text: "fast 100000", ...
  std::vector<double> samples;

  // Of at least one sample.
  TimeStatistics Statistics() const;
  double Min() const;
  double Median() const;
  double Max() const;
  // (max - min) / median: 0.05 means within 5 % of the median.
  double Spread() const;
};

// Prints the text lines, or collects the JSON.
class Report {
 public:
  explicit Report(bool json) : json_(json) {}

  void Line(const std::string& text);

  // The figure's line of statistics, a warning when its spread is large,
  // and its JSON object.
  void Add(const Figure& f);

  void Set(const std::string& key, Json value);

  // The JSON object, when asked for.
  void Finish();

 private:
  bool json_;
  Json values_ = Json::object();
  Json figures_ = Json::object();
};

// Says on standard error that two computations that must agree do not.
// Returns false, for the figure that checked them.
bool Differs(const char* what, long long digits);

// printf's formatting into a string.
std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// "1 thread", "2 threads".
std::string Threads(std::int32_t threads);

}  // namespace dorvane::bench
