// dorvane-cli: the compute and records commands for terminals, scripts and
// machines without a display. It runs the same command sequences as the
// window, in the current directory, with the same files.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/progress_bar.h"
#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "commands/history_digest.h"
#include "commands/records_view.h"
#include "commands/time_statistics.h"
#include "engine/digit_counts.h"
#include "engine/machin/series.h"
#include "files/run_history.h"
#include "platform/local_time.h"
#include "platform/terminal.h"
#include "platform/write_signals.h"

namespace {

using dorvane::BoxIcon;
using dorvane::cli::ProgressBar;

constexpr std::string_view kUsage =
    R"(Usage: dorvane-cli DIGITS
       dorvane-cli [--json] [--threads N] DIGITS
       dorvane-cli [--json] [--threads N] --repeat N DIGITS
       dorvane-cli [--json] --history [DIGITS]
       dorvane-cli --records
       dorvane-cli --help

Computes pi to DIGITS decimals (any count from 1000 to 10000000) in the
current directory: writes pi.dat, appends a line to pi.log, keeps the best
time of the ten counts 10000, 20000, ..., 100000 in kiroku.dat and appends
the run's precise times to pi-history.csv. After the four progress lines a
fifth one gives the precise first-pass and total times, the precise best
(the least total of the verified runs in pi-history.csv), the kernel and
the verification. The ten counts are checked against known fingerprints;
any other count by computing pi again with a second formula (Gauss's),
timed apart: the fifth line then ends "verified by the second formula,
check S s".

  --json       print one JSON object instead of the progress lines: digits,
               first_pass_seconds and seconds (to the microsecond), started,
               kernel, threads, verified, best_seconds (the whole-second
               record of kiroku.dat) and best_precise_seconds
  --repeat N   run N full computations in a row (N from 1 to 1000), each
               logged and recorded like any run, then print the minimum,
               median, maximum and relative spread ((max - min) / median)
               of the total times and the fastest run's first pass; stops
               at the first failed run. With --json: one object holding
               every run and the statistics
  --history    summarise pi-history.csv for every digit count (or DIGITS):
               runs, best, median (of the verified runs), latest and
               unverified runs; lines the reader cannot use are skipped and
               counted. With --json: the same as one object. Writes nothing
  --threads N  run each pass on N threads (default 1, the classic
               single-core score; 0 for every core); the digits are the
               same for any N
  --records    list the best time of every digit count
  --help       show this text

Only one computation runs in a folder at a time; a second one waits for
the first to finish.

A run of more than about two seconds shows a progress bar on standard
error when that is a terminal (not with --json).

Exit status: 0 on success, 1 when the run failed (a file could not be
read or written, the result was wrong, or standard output could not be
written), 2 for a wrong command line.
)";

// Standard output, with its first failure kept: a run whose output cannot be
// written (a full disk, a closed pipe) still completes its files, and exits
// with 1 afterwards.
class Output {
 public:
  // Writes text and flushes it, so that a failure is seen with its reason.
  void Write(std::string_view text) {
    if (error_ != 0) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  // 0 when everything written to standard output, through Write or
  // printf, reached its destination; else reports the failure on standard
  // error and returns 1.
  int Finish() {
    if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
    if (std::ferror(stdout) && error_ == 0) error_ = EIO;
    if (error_ == 0) return 0;
    std::fprintf(stderr, "dorvane-cli: standard output: %s\n",
                 std::strerror(error_));
    return 1;
  }

 private:
  int error_ = 0;
};

Output output;

// Prints the progress lines; boxes with an icon are failures and go to
// standard error. The completion box has nothing to add on a terminal.
class TerminalUi final : public dorvane::CommandUi {
 public:
  TerminalUi(bool printLines, ProgressBar& bar)
      : printLines_(printLines), bar_(bar) {}

  void ClearLines() override {}
  // The progress bar is taken off the terminal before anything is printed.
  void AddLine(std::string_view line) override {
    if (!printLines_) return;
    bar_.Clear();
    output.Write(std::string(line) + "\n");
  }
  void ShowBox(std::string_view text, std::string_view caption,
               BoxIcon icon) override {
    if (icon == BoxIcon::None) return;
    failed_ = true;
    bar_.Clear();
    std::fprintf(stderr, "dorvane-cli: %.*s: %.*s\n",
                 static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
  }
  void NoteWaiting() override {
    bar_.Clear();
    std::fprintf(stderr,
                 "dorvane-cli: waiting for the computation running in this "
                 "folder to finish\n");
  }
  bool failed() const { return failed_; }

 private:
  bool printLines_;
  ProgressBar& bar_;
  bool failed_ = false;
};

// The compute command's progress display, drawn as the bar.
class BarProgress final : public dorvane::PassProgress {
 public:
  explicit BarProgress(ProgressBar& bar) : bar_(bar) {}
  void PassBegins(std::string_view name,
                  std::int64_t expectedHalfSteps) override {
    bar_.StartPass(std::string(name), expectedHalfSteps);
  }
  void HalfStepsBegun(std::int64_t halfSteps) override {
    bar_.Update(halfSteps);
  }

 private:
  ProgressBar& bar_;
};

// The argument as it can be shown on a terminal: control characters (which
// could move the cursor or clear the screen) and backslashes escaped.
std::string Escaped(std::string_view argument) {
  std::string text;
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    } else {
      text += c;
    }
  }
  return text;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "dorvane-cli: %s\nTry 'dorvane-cli --help'.\n",
               message.c_str());
  return 2;
}

// A digit count in the accepted range, written plainly in decimal (no sign,
// no leading zero, no spaces).
std::optional<std::int32_t> ParseDigits(std::string_view text) {
  if (text.empty() || text.size() > 8 || text[0] == '0') return std::nullopt;
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < dorvane::kMinDigitCount || value > dorvane::kMaxDigitCount) {
    return std::nullopt;
  }
  return value;
}

// Threads beyond any machine this runs on are a typing error.
constexpr std::int32_t kMaxThreads = 1024;

// A thread count 0 .. kMaxThreads written plainly in decimal.
std::optional<std::int32_t> ParseThreads(std::string_view text) {
  if (text.empty() || text.size() > 4 || (text[0] == '0' && text.size() > 1)) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxThreads) return std::nullopt;
  return value;
}

bool CheckedBySecondFormula(const dorvane::ComputeOutcome& o) {
  return o.check == dorvane::CheckMethod::SecondFormula;
}

std::string JsonSeconds(std::optional<std::chrono::microseconds> time) {
  return time ? dorvane::PreciseSecondsText(*time) : "null";
}

// The precise best of a digit count from the history.
std::optional<std::chrono::microseconds> PreciseBest(std::int32_t digits) {
  return dorvane::HistoryDigestOf(digits).best;
}

std::string JsonText(const dorvane::ComputeOutcome& o,
                     std::optional<std::chrono::microseconds> preciseBest) {
  using dorvane::PreciseTime;
  return "{\"digits\": " + std::to_string(o.digitCount) +
         ", \"first_pass_seconds\": " + JsonSeconds(PreciseTime(o.firstPass)) +
         ", \"seconds\": " + JsonSeconds(PreciseTime(o.total)) +
         ", \"started\": \"" + dorvane::IsoLocalTimeText(o.startDate) +
         "\", \"kernel\": \"" + o.kernel +
         "\", \"threads\": " + std::to_string(o.threads) +
         ", \"verified\": " + (o.verified ? "true" : "false") +
         ", \"check\": \"" +
         (CheckedBySecondFormula(o) ? "second formula" : "fingerprint") +
         "\", \"check_seconds\": " + JsonSeconds(PreciseTime(o.checkTime)) +
         ", \"best_seconds\": " +
         (o.bestSeconds ? std::to_string(*o.bestSeconds) : "null") +
         ", \"best_precise_seconds\": " + JsonSeconds(preciseBest) + "}";
}

// The line after the design's four: the figures whole seconds hide.
std::string PreciseLine(const dorvane::ComputeOutcome& o,
                        std::optional<std::chrono::microseconds> preciseBest) {
  using dorvane::PreciseTime;
  return "first pass " + JsonSeconds(PreciseTime(o.firstPass)) + " s, total " +
         JsonSeconds(PreciseTime(o.total)) + " s, best " +
         (preciseBest ? JsonSeconds(preciseBest) + " s" : std::string("none")) +
         ", kernel " + o.kernel +
         (o.verified ? ", verified" : ", result wrong") +
         (CheckedBySecondFormula(o)
              ? " by the second formula, check " +
                    JsonSeconds(PreciseTime(o.checkTime)) + " s"
              : std::string());
}

// One computation; prints its lines or its JSON object unless quiet.
struct Run {
  dorvane::ComputeOutcome outcome;
  std::optional<std::chrono::microseconds> preciseBest;
  bool failed = false;
};

Run ComputeOnce(std::int32_t digitCount, bool json, std::int32_t threads) {
  ProgressBar bar(stderr, !json && dorvane::IsTerminal(stderr));
  TerminalUi ui(!json, bar);
  BarProgress progress(bar);
  dorvane::ComputeEnvironment environment;
  environment.threads = threads;
  environment.progress = &progress;
  bar.StartRun();
  Run run;
  run.outcome =
      dorvane::RunComputeCommandForDigits(digitCount, ui, environment);
  bar.Clear();
  run.failed = ui.failed();
  run.preciseBest = PreciseBest(run.outcome.digitCount);
  return run;
}

int Compute(std::int32_t digitCount, bool json, std::int32_t threads) {
  const Run run = ComputeOnce(digitCount, json, threads);
  const std::string text = json ? JsonText(run.outcome, run.preciseBest)
                                : PreciseLine(run.outcome, run.preciseBest);
  std::printf("%s\n", text.c_str());
  return run.failed ? 1 : 0;
}

std::string SpreadPercent(double spread) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", spread * 100.0);
  return text;
}

std::string JsonNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

int Repeat(std::int32_t digits, int count, bool json, std::int32_t threads) {
  std::vector<Run> runs;
  bool failed = false;
  for (int i = 0; i < count && !failed; ++i) {
    runs.push_back(ComputeOnce(digits, json, threads));
    failed = runs.back().failed;
    if (!json) {
      std::printf(
          "%s\n",
          PreciseLine(runs.back().outcome, runs.back().preciseBest).c_str());
    }
  }
  // The statistics are those of the verified runs.
  std::vector<std::chrono::microseconds> totals;
  const Run* fastest = nullptr;
  for (const Run& run : runs) {
    if (!run.outcome.verified) continue;
    totals.push_back(dorvane::PreciseTime(run.outcome.total));
    if (fastest == nullptr || run.outcome.total < fastest->outcome.total) {
      fastest = &run;
    }
  }
  const std::optional<dorvane::TimeStatistics> s =
      dorvane::StatisticsOf(totals);
  if (json) {
    std::string text =
        "{\"digits\": " + std::to_string(digits) + ", \"runs\": [";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0) text += ", ";
      text += JsonText(runs[i].outcome, runs[i].preciseBest);
    }
    text += "], \"statistics\": ";
    if (s) {
      text += "{\"count\": " + std::to_string(s->count) +
              ", \"min_seconds\": " + JsonSeconds(s->min) +
              ", \"median_seconds\": " + JsonSeconds(s->median) +
              ", \"max_seconds\": " + JsonSeconds(s->max) +
              ", \"relative_spread\": " + JsonNumber(s->relativeSpread) +
              ", \"fastest_first_pass_seconds\": " +
              JsonSeconds(dorvane::PreciseTime(fastest->outcome.firstPass)) +
              "}";
    } else {
      text += "null";
    }
    std::printf("%s}\n", text.c_str());
  } else if (s) {
    std::printf(
        "%d digits, %zu verified runs: min %s s, median %s s, max %s s, "
        "spread %s; fastest run's first pass %s s\n",
        static_cast<int>(digits), s->count, JsonSeconds(s->min).c_str(),
        JsonSeconds(s->median).c_str(), JsonSeconds(s->max).c_str(),
        SpreadPercent(s->relativeSpread).c_str(),
        JsonSeconds(dorvane::PreciseTime(fastest->outcome.firstPass)).c_str());
  }
  return failed ? 1 : 0;
}

std::string Column(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width)
             ? text
             : std::string(static_cast<std::size_t>(width) - text.size(), ' ') +
                   text;
}

int History(std::optional<std::int32_t> digits, bool json) {
  dorvane::HistorySummaries gathered;
  const dorvane::HistoryLineCounts history =
      dorvane::ReadRunHistory([&](const dorvane::HistoryEntry& entry) {
        if (!digits || entry.digits == *digits) gathered.Add(entry);
      });
  std::vector<dorvane::DigitCountHistory> summaries;
  if (digits) {
    summaries.push_back(gathered.Take(*digits));
  } else {
    summaries = gathered.TakeAll();
  }
  const auto latestOf = [](const dorvane::DigitCountHistory& h)
      -> std::optional<std::chrono::microseconds> {
    if (!h.latest) return std::nullopt;
    return h.latest->total;
  };
  const auto medianOf = [](const dorvane::DigitCountHistory& h)
      -> std::optional<std::chrono::microseconds> {
    if (!h.verifiedTotals) return std::nullopt;
    return h.verifiedTotals->median;
  };
  if (json) {
    std::string text =
        "{\"file\": \"" + std::string(dorvane::kHistoryFileName) +
        "\", \"runs\": " + std::to_string(history.entries) +
        ", \"skipped_lines\": " + std::to_string(history.skippedLines) +
        ", \"digit_counts\": [";
    for (std::size_t i = 0; i < summaries.size(); ++i) {
      const dorvane::DigitCountHistory& h = summaries[i];
      if (i > 0) text += ", ";
      text += "{\"digits\": " + std::to_string(h.digits) +
              ", \"runs\": " + std::to_string(h.runs) +
              ", \"best_seconds\": " + JsonSeconds(h.Best()) +
              ", \"median_seconds\": " + JsonSeconds(medianOf(h)) +
              ", \"latest_seconds\": " + JsonSeconds(latestOf(h)) +
              ", \"unverified\": " + std::to_string(h.unverified) + "}";
    }
    std::printf("%s]}\n", text.c_str());
    return 0;
  }
  std::printf("%s: %zu runs, %zu lines skipped\n", dorvane::kHistoryFileName,
              history.entries, history.skippedLines);
  if (summaries.empty()) return 0;
  std::printf(
      " digits  runs      best s    median s    latest s  unverified\n");
  const auto cell = [](std::optional<std::chrono::microseconds> t) {
    return Column(t ? JsonSeconds(t) : "-", 12);
  };
  for (const dorvane::DigitCountHistory& h : summaries) {
    std::printf("%s%s%s%s%s%s\n", Column(std::to_string(h.digits), 7).c_str(),
                Column(std::to_string(h.runs), 6).c_str(),
                cell(h.Best()).c_str(), cell(medianOf(h)).c_str(),
                cell(latestOf(h)).c_str(),
                Column(std::to_string(h.unverified), 12).c_str());
  }
  return 0;
}

int Records() {
  for (const std::string& line : dorvane::RecordsViewLines()) {
    std::printf("%s\n", line.c_str());
  }
  return 0;
}

// N of --repeat: 1 to 1000, plain decimal.
std::optional<int> ParseRepeatCount(std::string_view text) {
  for (int n = 1; n <= 1000; ++n) {
    if (text == std::to_string(n)) return n;
  }
  return std::nullopt;
}

int Main(const std::vector<std::string_view>& args) {
  if (args.empty()) return UsageError("missing DIGITS");
  if (args[0] == "--help" || args[0] == "--records") {
    if (args.size() > 1) return UsageError("too many arguments");
    if (args[0] == "--records") return Records();
    std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
    return 0;
  }

  bool json = false;
  bool history = false;
  std::optional<int> repeat;
  std::optional<std::int32_t> threads;
  std::vector<std::string_view> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--json" || arg == "--history") {
      bool& flag = arg == "--json" ? json : history;
      if (flag) return UsageError(std::string(arg) + " given twice");
      flag = true;
    } else if (arg == "--repeat") {
      if (repeat) return UsageError("--repeat given twice");
      if (i + 1 == args.size()) return UsageError("--repeat needs a count N");
      repeat = ParseRepeatCount(args[++i]);
      if (!repeat) {
        return UsageError("N of --repeat must be from 1 to 1000, not '" +
                          Escaped(args[i]) + "'");
      }
    } else if (arg == "--threads") {
      if (threads) return UsageError("--threads given twice");
      if (i + 1 == args.size()) return UsageError("--threads needs a number");
      threads = ParseThreads(args[++i]);
      if (!threads) {
        return UsageError("--threads takes a whole number from 0 to " +
                          std::to_string(kMaxThreads) + ", not '" +
                          Escaped(args[i]) + "'");
      }
    } else if (arg.starts_with("-")) {
      return UsageError("unknown option '" + Escaped(arg) + "'");
    } else {
      rest.push_back(arg);
    }
  }
  if (history && repeat) {
    return UsageError("--history and --repeat do not go together");
  }
  if (rest.size() > 1) return UsageError("too many arguments");
  if (rest.empty() && !history) return UsageError("missing DIGITS");
  std::optional<std::int32_t> digits;
  if (!rest.empty()) {
    digits = ParseDigits(rest[0]);
    if (!digits) {
      return UsageError(
          "DIGITS must be a whole number from 1000 to 10000000, not '" +
          Escaped(rest[0]) + "'");
    }
  }
  if (history && threads) {
    return UsageError("--history and --threads do not go together");
  }
  if (history) return History(digits, json);
  const std::int32_t threadCount = threads.value_or(1);
  const std::int32_t runThreads =
      threadCount == 0 ? dorvane::AvailableCores() : threadCount;
  if (repeat) return Repeat(*digits, *repeat, json, runThreads);
  return Compute(*digits, json, runThreads);
}

}  // namespace

int main(int argc, char** argv) {
  dorvane::IgnoreWriteSignals();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  try {
    const int status = Main(args);
    const int outputStatus = output.Finish();
    return status != 0 ? status : outputStatus;
  } catch (const std::exception& e) {
    output.Finish();
    // One line per failure, each with the program's name in front.
    std::string_view text = e.what();
    while (!text.empty()) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      std::fprintf(stderr, "dorvane-cli: %.*s\n", static_cast<int>(end),
                   text.data());
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    return 1;
  }
}
