/*
 * Turns the options into a StressOptions, hands it to RunStressTest together with a report object,
 * and prints what comes back. While the test runs, the report writes progress and wrong results to
 * standard error and keeps each wrong result. Afterwards the returned summary, joined in JSON by
 * those kept results, goes to standard output and also decides the exit status.
 */
#include "cli/stress.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/output.h"
#include "cli/report.h"
#include "cli/test_seams.h"
#include "commands/stress_command.h"
#include "commands/stress_text.h"
#include "platform/interrupts.h"
#include "platform/machine_facts.h"
#include "platform/terminal.h"

namespace dorvane::cli {

namespace {

// Keeps the fraction: 1500 ms becomes 1.5.
double Seconds(std::chrono::steady_clock::duration time) {
  return std::chrono::duration<double>(time).count();
}

// The live line is redrawn in place with a carriage return; an error line
// or the end clears it first, and so does a failure (the destructor).
class TerminalStressReport : public StressReport {
 public:
  explicit TerminalStressReport(bool liveLine) : liveLine_(liveLine) {}
  ~TerminalStressReport() override { Clear(); }
  // A copy would have its own drawn_ for the same terminal line and blank that line again when
  // destroyed.
  TerminalStressReport(const TerminalStressReport&) = delete;
  TerminalStressReport& operator=(const TerminalStressReport&) = delete;

  // Drawn at once: the true digits can take a while.
  void Preparing(std::int32_t digitCount, std::int32_t threads,
                 std::string_view method) override {
    // Built even without a live line. Started and Status reuse it, so Preparing has to come before
    // them; an example is "chudnovsky, 1000 digits on 1 thread".
    what_ = std::string(method) + ", " + std::to_string(digitCount) +
            " digits on " + std::to_string(threads) +
            (threads == 1 ? " thread" : " threads");
    if (liveLine_) {
      Draw("stress test: computing the true digits (" + what_ + ")");
    }
  }
  void Started(std::int32_t, std::int32_t, std::string_view) override {
    if (liveLine_) Draw("stress test: " + what_);
  }
  void Status(const StressStatus& status) override {
    if (liveLine_) Draw(StressStatusText(status) + " (" + what_ + ")");
  }
  void Error(const StressError& error) override {
    Clear();
    WriteError(StressErrorText(error) + "\n");
    // Kept for the "wrong_results" array of the JSON object, which is built after the run.
    errors_.push_back(error);
  }
  void Summary(const StressSummary&) override { Clear(); }

  const std::vector<StressError>& errors() const { return errors_; }

 private:
  void Draw(const std::string& text) {
    std::string line = "\r" + text;
    // A shorter text would leave the tail of the longer one visible: 22 characters after 30 get 8
    // spaces appended.
    if (text.size() < drawn_) line.append(drawn_ - text.size(), ' ');
    drawn_ = text.size();
    WriteError(line);
  }
  void Clear() {
    // Nothing is on the line, so nothing is written. This keeps standard error free of blanks when
    // there is no live line, and makes a second Clear harmless.
    if (drawn_ == 0) return;
    // The two extra places hold the carriage returns: for 22 drawn characters, one return, 22
    // spaces and a return that leaves the cursor at column one.
    std::string blank(drawn_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    WriteError(blank);
    drawn_ = 0;
  }

  bool liveLine_;
  std::string what_;  // the method, the count and the threads
  // Length of the last text without its padding; zero means no live line is showing.
  std::size_t drawn_ = 0;
  std::vector<StressError> errors_;
};

Json SummaryJson(const StressSummary& summary,
                 const std::vector<StressError>& errors) {
  Json json;
  json["stress"] = summary.method;
  json["digits"] = summary.digitCount;
  json["end"] = NamesOf(summary.end).key;
  json["mode"] = StressModeName(summary.mode);
  json["untested"] = StressLeftUntested(summary);
  json["seconds"] = Seconds(summary.elapsed);
  json["runs"] = summary.runs;
  json["errors"] = summary.errors;
  json["threads"] = Json::array();
  for (const StressThreadSummary& thread : summary.threads) {
    json["threads"].push_back({{"runs", thread.runs},
                               {"errors", thread.errors},
                               {"runs_per_minute", thread.runsPerMinute}});
  }
  // In EachThread mode the "together" key is absent, not null.
  if (summary.mode != StressMode::EachThread) {
    json["together"] = {{"runs", summary.together.runs},
                        {"errors", summary.together.errors},
                        {"runs_per_minute", summary.together.runsPerMinute}};
  }
  json["wrong_results"] = Json::array();
  for (const StressError& error : errors) {
    json["wrong_results"].push_back(
        {{"thread", error.thread},
         {"run", error.run},
         {"processors", error.processors},
         {"seconds_since_start", Seconds(error.sinceStart)},
         {"together", error.together},
         {"first_wrong_digit", error.firstWrongDigit},
         {"check_failed", error.checkFailed.empty()
                              ? Json(nullptr)
                              : Json(error.checkFailed)}});
  }
  return json;
}

}  // namespace

int StressCommand(const StressCommandOptions& options) {
  StressOptions stress;
  stress.duration = options.duration;
  stress.digitCount = options.digits;
  stress.threads = options.threads;
  stress.mode = options.mode;
  // The seams' faults reach only the computation of the true digits, not the runs being tested.
  stress.method = options.method == ComputeMethod::Chudnovsky
                      ? ChudnovskyStressMethod(ActiveTestSeams().faults)
                      : MachinStressMethod();
  stress.stopOnError = options.stopOnError;
  stress.stopRequested = [] { return InterruptSignal() != 0; };
  // With JSON output only the live line is dropped; wrong results are still written to standard
  // error.
  TerminalStressReport report(!options.json && IsTerminal(stderr));
  const StressSummary summary = RunStressTest(stress, report);
  if (options.json) {
    Json object = SummaryJson(summary, report.errors());
    AddMachine(object, GatherMachineFacts());
    StandardOutput().Write(JsonLine(object));
  } else {
    std::string text;
    for (const std::string& line : StressSummaryLines(summary)) {
      text += line + "\n";
    }
    StandardOutput().Write(text);
  }
  const int status = StressExitStatus(summary);
  // Stopped with every result right: the signal that asked, as for a
  // computation.
  if (status == 130 && InterruptSignal() != 0) return 128 + InterruptSignal();
  return status;
}

}  // namespace dorvane::cli
