/*
 * Draws the run history as two SVG pictures, each returned as one string: the total time of every
 * run of one digit count, and the best verified time per digit count for each method. Runs arrive
 * as PlotRun values in history order. RunTimesSelection numbers them as they are added and, in a
 * long history, thins them to a bounded set; RunTimesSvg places its points by those numbers, so
 * the gaps stay true. Both drawing functions fill an Svg, which only appends text, so the order of
 * the calls is the painting order: frame, grid, lines, marks, legend. The layout constants and the
 * small text helpers are common to both pictures.
 */
#include "commands/history_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace dorvane {

namespace {

// The picture's frame: the plot area and the legend to its right.
constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr double kLeft = 90;
constexpr double kRight = 640;
// SVG's y grows downward, so kTop is the smaller number and larger times must map to smaller y
// values.
constexpr double kTop = 60;
constexpr double kBottom = 470;
constexpr double kLegendX = 660;

// Colours that stay apart for the usual kinds of colour blindness (Okabe
// and Ito's, their yellow, too pale on white, replaced with Tol's wine),
// then again with dashes.
constexpr const char* kColours[] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#882255"};
constexpr std::size_t kColourCount = std::size(kColours);

// The legend's room: rows of series, and characters of a name.
constexpr int kLegendRows = 14;
constexpr std::size_t kLegendNameLength = 40;

// The shortest times the axes take: the history's resolution.
constexpr double kLeastSeconds = 1e-6;

// Makes text fit for both element content and quoted attributes. Kernel names, methods and dates
// come from the history, and a bare & or < in one of them would make the whole picture invalid
// XML. Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 allows no control characters but tab, CR and LF.
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
  }
  return out;
}

// A number with a fixed count of decimals, whatever the locale.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the length has to come from result.ptr.
  return std::string(buffer, result.ptr);
}

// A coordinate: two decimals are finer than any screen.
std::string At(double value) { return Fixed(value, 2); }

// 1234567 as "1,234,567".
std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: of 7 digits, before the second (6 left) and the fifth (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

double Seconds(std::chrono::microseconds time) {
  return static_cast<double>(time.count()) * 1e-6;
}

// Six decimals show every microsecond: 1234567 microseconds give "1.234567 s".
std::string SecondsText(std::chrono::microseconds time) {
  return Fixed(Seconds(time), 6) + " s";
}

std::string ThreadsText(std::int32_t threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// A step of 1, 2 or 5 times a power of ten that cuts span into at most
// `most` parts.
double NiceStep(double span, int most) {
  const double rough = span / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // Reached only when rounding in log10 or pow leaves even ten times the power just under rough.
  return 10 * power;
}

// Collects the document as text. The constructor opens the svg element, on a white background with
// the title as heading, and Finish closes it; everything drawn in between lands on top of what was
// drawn before.
class Svg {
 public:
  explicit Svg(std::string_view title) {
    text_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ";
    text_ += "width=\"" + std::to_string(kWidth) + "\" height=\"" +
             std::to_string(kHeight) + "\" viewBox=\"0 0 " +
             std::to_string(kWidth) + " " + std::to_string(kHeight) +
             "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" "
             "font-size=\"13\">\n";
    text_ += "<title>" + Escaped(title) + "</title>\n";
    text_ += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(kWidth) +
             "\" height=\"" + std::to_string(kHeight) +
             "\" fill=\"#ffffff\"/>\n";
    Text(kWidth / 2.0, 30, title, "middle", "font-size=\"17\"");
  }

  // Nothing is escaped here, unlike in Text: the caller must pass well-formed markup, with any
  // outside text already through Escaped, and must close each group it opens.
  void Raw(std::string_view svg) { text_ += svg; }

  // Only text is escaped; anchor and extra go into the tag as they are, so they must be attribute
  // text written in this code.
  void Text(double x, double y, std::string_view text,
            std::string_view anchor = "start", std::string_view extra = "") {
    text_ += "<text x=\"" + At(x) + "\" y=\"" + At(y) + "\"";
    if (anchor != "start") {
      text_ += " text-anchor=\"" + std::string(anchor) + "\"";
    }
    if (!extra.empty()) text_ += " " + std::string(extra);
    text_ += ">" + Escaped(text) + "</text>\n";
  }

  void Line(double x1, double y1, double x2, double y2, std::string_view stroke,
            double width = 1, std::string_view extra = "") {
    text_ += "<line x1=\"" + At(x1) + "\" y1=\"" + At(y1) + "\" x2=\"" +
             At(x2) + "\" y2=\"" + At(y2) + "\" stroke=\"" +
             std::string(stroke) + "\" stroke-width=\"" + Fixed(width, 1) +
             "\"";
    if (!extra.empty()) text_ += " " + std::string(extra);
    text_ += "/>\n";
  }

  // The frame of the plot area and the names of the axes.
  void Frame(std::string_view xName, std::string_view yName) {
    text_ += "<rect x=\"" + At(kLeft) + "\" y=\"" + At(kTop) + "\" width=\"" +
             At(kRight - kLeft) + "\" height=\"" + At(kBottom - kTop) +
             "\" fill=\"none\" stroke=\"#000000\"/>\n";
    Text((kLeft + kRight) / 2, kBottom + 45, xName, "middle");
    const double y = (kTop + kBottom) / 2;
    // The rotation turns the name about its own anchor point (22, y), so it reads upward and stays
    // centred on the axis.
    Text(22, y, yName, "middle", "transform=\"rotate(-90 22 " + At(y) + ")\"");
  }

  // A minor tick is only a paler grid line across the plot area; its label is ignored, which is
  // why callers pass an empty one.
  void XTick(double x, std::string_view label, bool major = true) {
    Line(x, kTop, x, kBottom, major ? "#d0d0d0" : "#ececec");
    if (major) {
      Line(x, kBottom, x, kBottom + 5, "#000000");
      Text(x, kBottom + 20, label, "middle");
    }
  }

  void YTick(double y, std::string_view label, bool major = true) {
    Line(kLeft, y, kRight, y, major ? "#d0d0d0" : "#ececec");
    if (major) {
      Line(kLeft - 5, y, kLeft, y, "#000000");
      // Text is placed by its baseline, so the shift of 4 brings the middle of the label about
      // level with the tick.
      Text(kLeft - 8, y + 4, label, "end");
    }
  }

  // The note in the middle of an empty picture.
  void Empty(std::string_view note) {
    Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, note, "middle",
         "class=\"empty\"");
  }

  // Moves the text out, so this is the last call on an Svg.
  std::string Finish() {
    text_ += "</svg>\n";
    return std::move(text_);
  }

 private:
  std::string text_;
};

std::string Colour(std::size_t series) {
  return kColours[series % kColourCount];
}

// Dashes for the second round of colours.
std::string Dashes(std::size_t series) {
  // Series 0 to 7 are solid; series 8 has the colour of series 0 again and is told apart by its
  // dashes.
  return series < kColourCount ? "" : " stroke-dasharray=\"6 3\"";
}

// The nested title is what SVG viewers show as a tooltip over the mark. The same holds for Ring
// and Cross.
std::string Circle(double x, double y, double r, const std::string& colour,
                   std::string_view cls, std::string_view tip) {
  return "<circle class=\"" + std::string(cls) + "\" cx=\"" + At(x) +
         "\" cy=\"" + At(y) + "\" r=\"" + Fixed(r, 1) + "\" fill=\"" + colour +
         "\"><title>" + Escaped(tip) + "</title></circle>\n";
}

// An unfilled circle wider than a run's dot, so that both stay visible at the same place. The
// legend passes the class "key", which keeps its sample marks distinct from the marks of real
// runs; Cross does the same.
std::string Ring(double x, double y, const std::string& colour,
                 std::string_view tip, std::string_view cls = "best") {
  return "<circle class=\"" + std::string(cls) + "\" cx=\"" + At(x) +
         "\" cy=\"" + At(y) + "\" r=\"8.0\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"2.0\"><title>" + Escaped(tip) +
         "</title></circle>\n";
}

std::string Cross(double x, double y, const std::string& colour,
                  std::string_view tip, std::string_view cls = "unverified") {
  const double d = 4.5;
  return "<path class=\"" + std::string(cls) + "\" d=\"M" + At(x - d) + " " +
         At(y - d) + " L" + At(x + d) + " " + At(y + d) + " M" + At(x - d) +
         " " + At(y + d) + " L" + At(x + d) + " " + At(y - d) + "\" stroke=\"" +
         colour + "\" stroke-width=\"2.0\"><title>" + Escaped(tip) +
         "</title></path>\n";
}

std::string Polyline(const std::vector<std::pair<double, double>>& points,
                     const std::string& colour, std::size_t series) {
  // One point makes no line; its mark is drawn separately by the caller.
  if (points.size() < 2) return {};
  std::string text = "<polyline fill=\"none\" stroke=\"" + colour +
                     "\" stroke-width=\"1.5\"" + Dashes(series) + " points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) text += ' ';
    text += At(points[i].first) + "," + At(points[i].second);
  }
  return text + "\"/>\n";
}

// One legend line: a short stroke with a dot in the colour, and the name.
void LegendEntry(Svg& svg, int row, const std::string& colour,
                 std::size_t series, std::string_view name) {
  const double y = kTop + 10 + 22.0 * row;
  svg.Raw("<g class=\"legend\">\n");
  svg.Raw("<line x1=\"" + At(kLegendX) + "\" y1=\"" + At(y) + "\" x2=\"" +
          At(kLegendX + 24) + "\" y2=\"" + At(y) + "\" stroke=\"" + colour +
          "\" stroke-width=\"1.5\"" + Dashes(series) + "/>\n");
  svg.Raw("<circle cx=\"" + At(kLegendX + 12) + "\" cy=\"" + At(y) +
          "\" r=\"3.5\" fill=\"" + colour + "\"/>\n");
  // A long name is cut to 37 bytes plus three dots, 40 in all, to bound its width beside the plot.
  if (name.size() > kLegendNameLength) {
    svg.Text(kLegendX + 32, y + 4,
             std::string(name.substr(0, kLegendNameLength - 3)) + "...");
  } else {
    svg.Text(kLegendX + 32, y + 4, name);
  }
  svg.Raw("</g>\n");
}

// The legend line of series s of count; the last row names how many more
// there are when they do not all fit.
void Legend(Svg& svg, std::size_t s, std::size_t count,
            const std::string& colour, std::string_view name) {
  constexpr auto kRows = static_cast<std::size_t>(kLegendRows);
  // With 20 series, the first 13 get their own rows, the fourteenth row reads "and 7 more series"
  // (20 - 13), and later calls draw nothing. With exactly 14, each has its row. The function
  // expects to be called once for each s from 0 up.
  if (count <= kRows || s + 1 < kRows) {
    LegendEntry(svg, static_cast<int>(s), colour, s, name);
  } else if (s + 1 == kRows) {
    svg.Text(kLegendX + 32, kTop + 14 + 22.0 * static_cast<double>(s),
             "and " + std::to_string(count - s) + " more series");
  }
}

// The legend's rows the series take.
int LegendRows(std::size_t count) {
  return static_cast<int>(std::min(count, std::size_t{kLegendRows}));
}

// What makes runs one series in the drawing. It compares the same three fields as SameSeries, and
// the two must change together: otherwise the selection would keep extremes for other groups than
// the ones drawn.
struct SeriesKey {
  std::string kernel;
  std::int32_t threads;
  std::string method;
  bool operator==(const SeriesKey&) const = default;
};

}  // namespace

// The number is not set here. RunTimesSelection::Add assigns it, and RunTimesSvg falls back on the
// run's position when it is 0.
PlotRun PlotRunOf(const HistoryEntry& entry) {
  return {.start = entry.start,
          .digits = entry.digits,
          .total = entry.total,
          .kernel = entry.kernel,
          .threads = entry.threads,
          .method = entry.method,
          .verified = entry.verified};
}

bool SameSeries(const PlotRun& a, const PlotRun& b) {
  return a.kernel == b.kernel && a.threads == b.threads && a.method == b.method;
}

// Each stretch can keep two runs per series, so the drawing limit is divided by twice the series
// count: with 3 series there are kMaxDrawnRuns / 6 stretches. A series count of 0 is taken as 1 to
// avoid dividing by zero, and there is at least one stretch however many series there are.
RunTimesSelection::RunTimesSelection(std::int64_t runCount,
                                     std::int64_t seriesCount)
    : runCount_(runCount),
      stretches_(std::max<std::int64_t>(
          1, kMaxDrawnRuns / (2 * std::max<std::int64_t>(seriesCount, 1)))) {}

// Must be called in history order, because the call count becomes the run's number and the
// stretches are assumed to come one after another. What is kept does not grow with each run once
// the history is over the limit: only the extremes of each stretch and series, and each series'
// best, stay.
void RunTimesSelection::Add(const PlotRun& added) {
  PlotRun run = added;
  run.number = ++added_;
  // A history within the limit gives each run a stretch of its own, so nothing is dropped.
  // Otherwise the numbers are cut evenly: 4 stretches over 100 runs put runs 1 to 25 in stretch 0
  // and run 26 in stretch 1 (25 * 4 / 100). Dividing by the larger of runCount_ and the number
  // keeps the stretch below stretches_ even when more runs come than were announced.
  const std::int64_t stretch =
      runCount_ <= kMaxDrawnRuns
          ? run.number
          : (run.number - 1) * stretches_ / std::max(runCount_, run.number);
  std::size_t series = 0;
  while (series < series_.size() && !SameSeries(series_[series], run)) {
    ++series;
  }
  // series_ and best_ grow together, so one index serves both; a best whose number is 0 means that
  // the series has no verified run yet.
  if (series == series_.size()) {
    series_.push_back(run);
    best_.emplace_back();
  }
  // Kept apart from the stretches because their fastest run may be unverified, and the best
  // verified run would then be lost from the picture. On a tie the earlier run stays.
  if (run.verified &&
      (best_[series].number == 0 || run.total < best_[series].total)) {
    best_[series] = run;
  }
  // The stretches come in order: only the current one's runs are looked at.
  if (kept_.empty() || kept_.back().stretch != stretch) {
    // The first run of the new stretch will be pushed at this index. The loop below then finds
    // nothing to compare with, and the run becomes both fastest and slowest.
    currentStretch_ = kept_.size();
  }
  for (std::size_t k = currentStretch_; k < kept_.size(); ++k) {
    Kept& kept = kept_[k];
    if (kept.series != series) continue;
    // Among equal times the fastest stays the first and the slowest becomes the last, so a flat
    // stretch still keeps both of its ends.
    if (run.total < kept.fastest.total) kept.fastest = run;
    if (run.total >= kept.slowest.total) kept.slowest = run;
    return;
  }
  kept_.push_back({stretch, series, run, run});
}

// Joins the extremes and the bests in run order. One run can be in the list up to three times, as
// fastest, slowest and best, so the sort by number has to come before unique, which removes only
// neighbours.
std::vector<PlotRun> RunTimesSelection::Take() {
  std::vector<PlotRun> runs;
  for (const Kept& kept : kept_) {
    runs.push_back(kept.fastest);
    runs.push_back(kept.slowest);
  }
  for (const PlotRun& best : best_) {
    if (best.number != 0) runs.push_back(best);
  }
  std::sort(runs.begin(), runs.end(), [](const PlotRun& a, const PlotRun& b) {
    return a.number < b.number;
  });
  runs.erase(std::unique(runs.begin(), runs.end(),
                         [](const PlotRun& a, const PlotRun& b) {
                           return a.number == b.number;
                         }),
             runs.end());
  return runs;
}

// The runs may be of several digit counts; only those of digitCount are drawn. runCount is how
// many runs there were before any thinning, and it sets the length of the axis and the note about
// runs left out.
std::string RunTimesSvg(std::span<const PlotRun> runs, std::int32_t digitCount,
                        std::int64_t runCount) {
  Svg svg(Grouped(digitCount) + " digits: total time of every run");
  svg.Frame("run, in the order of the history", "total time (seconds)");

  // Pointers into the caller's span, which must stay alive and unchanged until the picture is
  // finished; overallBest relies on this too.
  std::vector<const PlotRun*> ofCount;
  for (const PlotRun& run : runs) {
    if (run.digits == digitCount) ofCount.push_back(&run);
  }
  if (ofCount.empty()) {
    svg.Empty("No run of " + Grouped(digitCount) + " digits in the history");
    return svg.Finish();
  }

  // The axes: runs 1..n, seconds from 0.
  std::int64_t all =
      std::max(runCount, static_cast<std::int64_t>(ofCount.size()));
  // A number beyond runCount stretches the axis, so that no point falls outside the frame.
  for (const PlotRun* run : ofCount) all = std::max(all, run->number);
  const auto n = static_cast<double>(all);
  // The run's place on the axis, from 1.
  const auto numberOf = [&](std::size_t i) {
    return ofCount[i]->number != 0 ? ofCount[i]->number
                                   : static_cast<std::int64_t>(i + 1);
  };
  double most = 0;
  for (const PlotRun* run : ofCount) most = std::max(most, Seconds(run->total));
  // When all times are zero the axis still needs a height: NiceStep takes a logarithm and y
  // divides by yTop.
  if (most <= 0) most = kLeastSeconds;
  const double yStep = NiceStep(most, 6);
  // The top is the first step at or above the slowest run: for 7.3 seconds the step is 2 and the
  // top is 8, with ticks at 0, 2, 4, 6 and 8.
  const double yTop = std::ceil(most / yStep) * yStep;
  const auto x = [&](double run) {
    // Each run sits in the middle of its own n-th of the width, so a single run is centred (90 +
    // 0.5 * 550 = 365) and none lies on the frame.
    return kLeft + (run - 0.5) / n * (kRight - kLeft);
  };
  const auto y = [&](double seconds) {
    return kBottom - seconds / yTop * (kBottom - kTop);
  };
  // Just enough decimals for the step: a step of 0.05 has floor(log10) = -2 and gets two, a step
  // of 2 gets none.
  const int yDecimals =
      std::max(0, -static_cast<int>(std::floor(std::log10(yStep))));
  // The small tolerance keeps the top tick when i * yStep comes out a hair above yTop.
  for (int i = 0; i * yStep <= yTop * (1 + 1e-9); ++i) {
    svg.YTick(y(i * yStep), Fixed(i * yStep, yDecimals));
  }
  // Runs 1, then the multiples of the step (1, 2, 3 ...; 1, 5, 10 ...).
  const auto xStep = static_cast<std::int64_t>(std::max(1.0, NiceStep(n, 10)));
  // At step 1 the loop below draws run 1 itself, and at step 2 its label would stand right beside
  // that of run 2.
  if (xStep > 2) svg.XTick(x(1), "1");
  for (std::int64_t run = xStep; run <= static_cast<std::int64_t>(n);
       run += xStep) {
    svg.XTick(x(static_cast<double>(run)), Grouped(run));
  }

  // The series, in the order of their first run.
  std::vector<SeriesKey> keys;
  // The index in keys picks colour, dashes and legend row, so a series' look depends on which
  // series came before it in the runs.
  for (const PlotRun* run : ofCount) {
    SeriesKey key{run->kernel, run->threads, run->method};
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(key);
    }
  }
  bool anyUnverified = false;
  std::optional<std::pair<double, const PlotRun*>> overallBest;
  for (std::size_t s = 0; s < keys.size(); ++s) {
    const std::string colour = Colour(s);
    const std::string name = keys[s].kernel + ", " +
                             ThreadsText(keys[s].threads) + ", " +
                             keys[s].method;
    svg.Raw("<g class=\"series\">\n<title>" + Escaped(name) + "</title>\n");
    std::vector<std::pair<double, double>> points;
    std::optional<std::size_t> best;  // index into ofCount
    // A first pass gathers all points and the best run, because the line must be written before
    // the marks that lie on it and the ring must be known when its run is reached. Unverified runs
    // are on the line but can't be best.
    for (std::size_t i = 0; i < ofCount.size(); ++i) {
      const PlotRun& run = *ofCount[i];
      if (!(SeriesKey{run.kernel, run.threads, run.method} == keys[s])) {
        continue;
      }
      points.emplace_back(x(static_cast<double>(numberOf(i))),
                          y(Seconds(run.total)));
      if (run.verified && (!best || run.total < ofCount[*best]->total)) {
        best = i;
      }
    }
    svg.Raw(Polyline(points, colour, s));
    std::size_t point = 0;
    for (std::size_t i = 0; i < ofCount.size(); ++i) {
      const PlotRun& run = *ofCount[i];
      if (!(SeriesKey{run.kernel, run.threads, run.method} == keys[s])) {
        continue;
      }
      // The counter moves only for runs of this series. It matches points because both passes use
      // the same filter in the same order.
      const auto [px, py] = points[point++];
      const std::string tip = "run " + std::to_string(numberOf(i)) + ", " +
                              run.start + ": " + SecondsText(run.total) +
                              (run.verified ? "" : ", not verified");
      if (run.verified) {
        svg.Raw(Circle(px, py, 3.5, colour, "run", tip));
      } else {
        anyUnverified = true;
        svg.Raw(Cross(px, py, colour, tip));
      }
      if (best && *best == i) {
        svg.Raw(Ring(px, py, colour, "best of " + name + ": " + tip));
        // A strict comparison, so on equal times the series drawn first keeps the overall best.
        if (!overallBest || run.total < overallBest->second->total) {
          overallBest = {static_cast<double>(numberOf(i)), &run};
        }
      }
    }
    svg.Raw("</g>\n");
    Legend(svg, s, keys.size(), colour, name);
  }

  // The marks' legend below the series', and the best time in words.
  int row = LegendRows(keys.size()) + 1;
  const double markX = kLegendX + 12;
  svg.Raw(Ring(markX, kTop + 10 + 22.0 * row, "#000000", "best", "key"));
  svg.Text(kLegendX + 32, kTop + 14 + 22.0 * row, "best of its series");
  if (anyUnverified) {
    ++row;
    svg.Raw(
        Cross(markX, kTop + 10 + 22.0 * row, "#000000", "not verified", "key"));
    svg.Text(kLegendX + 32, kTop + 14 + 22.0 * row, "not verified");
  }
  // True when the axis holds more runs than were passed in, as after thinning; the note then says
  // how the drawn runs were chosen.
  if (all > static_cast<std::int64_t>(ofCount.size())) {
    svg.Text(kLegendX, kBottom - 54,
             Grouped(all) + " runs: " +
                 Grouped(static_cast<std::int64_t>(ofCount.size())) +
                 " drawn, " +
                 Grouped(all - static_cast<std::int64_t>(ofCount.size())) +
                 " left out",
             "start", "class=\"left-out\"");
    svg.Text(kLegendX, kBottom - 36, "of each stretch of runs, the fastest");
    svg.Text(kLegendX, kBottom - 18, "and the slowest of each series");
  }
  if (overallBest) {
    const PlotRun& run = *overallBest->second;
    svg.Text(kLegendX, kBottom, "best: " + SecondsText(run.total));
    svg.Text(kLegendX, kBottom + 18,
             "run " + Grouped(static_cast<std::int64_t>(overallBest->first)) +
                 ", " + run.kernel + ", " + ThreadsText(run.threads));
  }
  return svg.Finish();
}

// Takes runs of all digit counts together. Thinned input gives the same picture only if it still
// holds each method's best verified run of each count.
std::string BestTimesSvg(std::span<const PlotRun> runs) {
  Svg svg("Best total time by digit count");
  svg.Frame("digits (logarithmic)", "best total time (seconds, logarithmic)");

  // Each method's best verified time per count, methods in the order of
  // their first run.
  std::vector<std::string> methods;
  std::vector<std::map<std::int32_t, std::chrono::microseconds>> best;
  for (const PlotRun& run : runs) {
    // A digit count of zero or less has no place on a logarithmic axis.
    if (!run.verified || run.digits <= 0) continue;
    auto it = std::find(methods.begin(), methods.end(), run.method);
    if (it == methods.end()) {
      methods.push_back(run.method);
      best.emplace_back();
      // push_back can move the vector's storage, so the iterator is taken anew before its index is
      // used below.
      it = methods.end() - 1;
    }
    auto& counts = best[static_cast<std::size_t>(it - methods.begin())];
    // emplace leaves an existing entry alone and returns it, so the first run of a count sets the
    // time and later ones can only lower it.
    const auto [entry, added] = counts.emplace(run.digits, run.total);
    if (!added) entry->second = std::min(entry->second, run.total);
  }
  if (methods.empty()) {
    svg.Empty("No verified run in the history");
    return svg.Finish();
  }

  // Whole decades on both axes, at least one each.
  double leastDigits = 1e300, mostDigits = 0;
  double leastSeconds = 1e300, mostSeconds = 0;
  for (const auto& counts : best) {
    for (const auto& [digits, total] : counts) {
      // A time of zero is raised to a microsecond, as log10 of zero is not finite.
      const double seconds = std::max(Seconds(total), kLeastSeconds);
      leastDigits = std::min(leastDigits, static_cast<double>(digits));
      mostDigits = std::max(mostDigits, static_cast<double>(digits));
      leastSeconds = std::min(leastSeconds, seconds);
      mostSeconds = std::max(mostSeconds, seconds);
    }
  }
  // Returns the powers of ten around the values: times from 0.8 to 45 seconds give -1 and 2, so
  // 0.1 to 100. The 1e-9 stops a rounding error at an exact power from adding a decade. A lone
  // count of 10000 gives 4 and 4, widened to 4 and 5 so that the scale never divides by zero.
  const auto decades = [](double least, double most) {
    int low = static_cast<int>(std::floor(std::log10(least) + 1e-9));
    int high = static_cast<int>(std::ceil(std::log10(most) - 1e-9));
    if (high <= low) high = low + 1;
    return std::pair{low, high};
  };
  const auto [xLow, xHigh] = decades(leastDigits, mostDigits);
  const auto [yLow, yHigh] = decades(leastSeconds, mostSeconds);
  // A twentieth of the span beyond the decades, so that no point sits on
  // the frame.
  const auto scale = [](int low, int high, double from, double to) {
    const double pad = 0.05 * (high - low);
    return [=](double value) {
      return from + (std::log10(value) - (low - pad)) / (high - low + 2 * pad) *
                        (to - from);
    };
  };
  const auto xOfLog = scale(xLow, xHigh, kLeft, kRight);
  const auto yOfLog = scale(yLow, yHigh, kBottom, kTop);
  const auto x = [&](double digits) { return xOfLog(digits); };
  const auto y = [&](double seconds) {
    return yOfLog(std::max(seconds, kLeastSeconds));
  };
  for (int k = xLow; k <= xHigh; ++k) {
    const double decade = std::pow(10.0, k);
    svg.XTick(x(decade), Grouped(static_cast<std::int64_t>(decade)));
    // Paler lines at 2 to 9 times the decade, left out after the last one, where they would run
    // past the frame.
    for (int m = 2; k < xHigh && m <= 9; ++m)
      svg.XTick(x(m * decade), "", false);
  }
  for (int k = yLow; k <= yHigh; ++k) {
    const double decade = std::pow(10.0, k);
    // Decades below one get as many decimals as they need: 0.01 for k = -2.
    svg.YTick(y(decade), k >= 3 ? Grouped(static_cast<std::int64_t>(decade))
                                : Fixed(decade, std::max(0, -k)));
    for (int m = 2; k < yHigh && m <= 9; ++m)
      svg.YTick(y(m * decade), "", false);
  }

  for (std::size_t s = 0; s < methods.size(); ++s) {
    const std::string colour = Colour(s);
    svg.Raw("<g class=\"series\">\n<title>" + Escaped(methods[s]) +
            "</title>\n");
    std::vector<std::pair<double, double>> points;
    // The map is ordered by digit count, so the line runs from left to right whatever the order of
    // the runs, and the second loop meets the points in the same order.
    for (const auto& [digits, total] : best[s]) {
      points.emplace_back(x(digits), y(Seconds(total)));
    }
    svg.Raw(Polyline(points, colour, s));
    std::size_t point = 0;
    for (const auto& [digits, total] : best[s]) {
      const auto [px, py] = points[point++];
      svg.Raw(Circle(px, py, 4, colour, "run",
                     methods[s] + ", " + Grouped(digits) + " digits: best " +
                         SecondsText(total)));
    }
    svg.Raw("</g>\n");
    Legend(svg, s, methods.size(), colour, methods[s]);
  }
  svg.Text(kLegendX,
           kTop + 14 + 22.0 * (static_cast<double>(methods.size()) + 1),
           "best verified run");
  svg.Text(kLegendX,
           kTop + 14 + 22.0 * (static_cast<double>(methods.size()) + 2),
           "of each digit count");
  return svg.Finish();
}

}  // namespace dorvane
