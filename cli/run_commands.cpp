#include "cli/run_commands.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "cli/progress_bar.h"
#include "cli/report.h"
#include "cli/test_seams.h"
#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "commands/history_digest.h"
#include "commands/history_plot.h"
#include "commands/records_view.h"
#include "commands/time_statistics.h"
#include "engine/stop.h"
#include "files/atomic_file.h"
#include "files/run_history.h"
#include "files/shared_result.h"
#include "files/text.h"
#include "platform/available_memory.h"
#include "platform/cpu_count.h"
#include "platform/folder_lock.h"
#include "platform/interrupts.h"
#include "platform/machine_facts.h"
#include "platform/terminal.h"

namespace dorvane::cli {

namespace {

// Said once when a command waits for the folder's lock.
constexpr std::string_view kWaiting =
    "waiting for the computation running in this folder to finish";

// Prints the progress lines; boxes with an icon are failures and go to
// standard error. The completion box has nothing to add on a terminal.
class TerminalUi final : public CommandUi {
 public:
  TerminalUi(bool printLines, ProgressBar& bar)
      : printLines_(printLines), bar_(bar) {}

  void ClearLines() override {}
  // The progress bar is taken off the terminal before anything is printed.
  void AddLine(std::string_view line) override {
    if (!printLines_) return;
    bar_.FinishPass();  // a line follows the end of a pass
    bar_.Clear();
    StandardOutput().Write(std::string(line) + "\n");
  }
  void ShowBox(std::string_view text, std::string_view caption,
               BoxIcon icon) override {
    if (icon == BoxIcon::None) return;
    failed_ = true;
    bar_.Clear();
    WriteError("dorvane-cli: " + std::string(caption) + ": " +
               std::string(text) + "\n");
  }
  void NoteWaiting() override {
    bar_.Clear();
    PrintError(kWaiting);
  }
  bool failed() const { return failed_; }

 private:
  bool printLines_;
  ProgressBar& bar_;
  bool failed_ = false;
};

// Thrown out of the passes when a request to stop has come: the passes
// have written nothing, and the compute command leaves its files as they
// were before the run.
class Abandoned : public std::exception {
 public:
  const char* what() const noexcept override { return "run abandoned"; }
};

// The compute command's progress display, drawn as the bar; it also stops
// the passes when a request to stop has come.
class BarProgress final : public PassProgress {
 public:
  explicit BarProgress(ProgressBar& bar) : bar_(bar) {}
  void PassBegins(std::string_view name,
                  std::int64_t expectedHalfSteps) override {
    if (InterruptSignal() != 0) throw Abandoned();
    bar_.StartPass(std::string(name), expectedHalfSteps);
  }
  void HalfStepsBegun(std::int64_t halfSteps) override {
    if (InterruptSignal() != 0) throw Abandoned();
    bar_.Update(halfSteps);
  }

 private:
  ProgressBar& bar_;
};

// The names of a Chudnovsky run's stages on the bar.
std::string StageLabel(chudnovsky::Stage stage) {
  switch (stage) {
    case chudnovsky::Stage::kSeries:
      return "series (terms)";
    case chudnovsky::Stage::kSquareRoot:
      return "square root";
    case chudnovsky::Stage::kDivision:
      return "division";
    case chudnovsky::Stage::kCheck:
      return "check";
    case chudnovsky::Stage::kConversion:
      return "conversion";
    case chudnovsky::Stage::kWriting:
      return "writing";
  }
  return "";
}

// Draws a Chudnovsky run's stages on the bar. Told from the run's
// threads, one call at a time.
chudnovsky::ProgressFunction StageProgress(ProgressBar& bar) {
  return [&bar, open = std::optional<chudnovsky::Stage>()](
             chudnovsky::Stage stage, std::int64_t done,
             std::int64_t total) mutable {
    if (open != stage) {
      if (open) bar.FinishPass();
      bar.StartPass(StageLabel(stage), total > 0 ? total : 1);
      open = stage;
    }
    bar.Update(done);
  };
}

// The decimals a result file ends with.
constexpr std::size_t kSharedLastDigits = 50;

// MB, rounded up, as the refusal names them.
std::string Megabytes(std::uint64_t bytes) {
  return std::to_string((bytes + 999'999) / 1'000'000) + " MB";
}

// The machine's available memory, or a test's stand-in for it.
std::uint64_t AvailableMemory() {
  return ActiveTestSeams().availableMemory.value_or(AvailableMemoryBytes());
}

// Says why a run would not fit in memory; nothing when it fits (or the
// available memory cannot be read).
std::optional<std::string> MemoryRefusal(std::int32_t digits,
                                         ComputeMethod method,
                                         std::int32_t threads) {
  const std::uint64_t needed = EstimateRunMemory(digits, method, threads);
  const std::uint64_t available = AvailableMemory();
  if (available == 0 || needed <= available) return std::nullopt;
  return std::to_string(digits) + " digits by " +
         std::string(MethodName(method)) + " on " + std::to_string(threads) +
         " threads need about " + Megabytes(needed) +
         " of memory, more than "
         "the " +
         Megabytes(available) + " available: not started";
}

struct Run {
  FinishedRun finished;
  bool failed = false;
};

// One computation; prints its progress lines unless quiet. Nothing when it
// was abandoned for a request to stop.
std::optional<Run> ComputeOnce(std::int32_t digits, bool quiet,
                               std::int32_t threads, ComputeMethod method) {
  ProgressBar bar(stderr, !quiet && IsTerminal(stderr));
  TerminalUi ui(!quiet, bar);
  BarProgress progress(bar);
  ComputeEnvironment environment;
  environment.threads = threads;
  environment.usableCpus = UsableCpuCount();
  environment.progress = &progress;
  environment.method = method;
  environment.chudnovskyProgress = StageProgress(bar);
  environment.chudnovskyFaults = ActiveTestSeams().faults;
  // A request to stop ends a Chudnovsky computation and the Machin passes
  // through their stop token (the passes also through their progress
  // display).
  const InterruptStop interruptStop;
  environment.stop = interruptStop.token();
  bar.StartRun();
  Run run;
  try {
    run.finished.outcome = RunComputeCommandForDigits(digits, ui, environment);
  } catch (const Abandoned&) {
    return std::nullopt;
  } catch (const Stopped&) {
    return std::nullopt;
  }
  bar.Clear();
  run.failed = ui.failed();
  run.finished.requestedThreads = threads;
  const ComputeOutcome& outcome = run.finished.outcome;
  if (!outcome.checkFailed.empty()) {
    // Beside the box's text: what found the result wrong.
    PrintError("result wrong: the " + outcome.checkFailed + " check failed");
  }
  run.finished.preciseBest =
      HistoryDigestOf({outcome.digitCount,
                       std::string(MethodName(outcome.method)),
                       outcome.threads})
          .best;
  return run;
}

// Says on standard error that a request to stop ended the command, and
// returns the exit status that tells so.
int Interrupted(int signal, const std::string& what) {
  PrintError("interrupted by " + std::string(InterruptName(signal)) + what);
  return 128 + signal;
}

}  // namespace

int ComputeCommand(std::int32_t digits, bool json, std::int32_t threads,
                   ComputeMethod method, const std::string& resultFile) {
  if (const auto refusal = MemoryRefusal(digits, method, threads)) {
    PrintError(*refusal);
    return 1;
  }
  if (!resultFile.empty() && IsProgramDataFile(resultFile)) {
    PrintError(resultFile +
               ": one of the program's own data files, never replaced by a "
               "result file: not started");
    return 1;
  }
  const std::optional<Run> run = ComputeOnce(digits, json, threads, method);
  // A wrong result has nothing to share. A result file that cannot be
  // written is reported after the run's own lines.
  bool share = run && !resultFile.empty() && run->finished.outcome.verified &&
               !run->failed;
  std::optional<FileError> shareFailure;
  // The machine as the run left it, for the JSON and the result file alike.
  const MachineFacts facts = GatherMachineFacts();
  if (share) {
    try {
      WriteSharedResult(resultFile, SharedResultFieldsOf(
                                        run->finished, facts,
                                        DigestResultFile(kSharedLastDigits)));
    } catch (const FileError& error) {
      shareFailure = error;
      share = false;
    }
  }
  if (run) {
    if (json) {
      Json object = RunJson(run->finished);
      AddMachine(object, facts);
      if (share) object["result_file"] = resultFile;
      StandardOutput().Write(JsonLine(object));
    } else {
      StandardOutput().Write(PreciseLine(run->finished) + "\n");
    }
  }
  if (const int signal = InterruptSignal()) {
    return Interrupted(signal, run ? " after the run had finished"
                                   : ": the computation was abandoned "
                                     "before it wrote its result");
  }
  if (shareFailure) {
    PrintError(shareFailure->what());
    return 1;
  }
  return run->failed ? 1 : 0;
}

int RepeatCommand(std::int32_t digits, int count, bool json,
                  std::int32_t threads, ComputeMethod method,
                  bool summaryOnly) {
  if (const auto refusal = MemoryRefusal(digits, method, threads)) {
    PrintError(*refusal);
    return 1;
  }
  std::vector<FinishedRun> runs;
  bool failed = false;
  bool abandoned = false;
  while (static_cast<int>(runs.size()) < count && !failed &&
         InterruptSignal() == 0) {
    const std::optional<Run> run =
        ComputeOnce(digits, json || summaryOnly, threads, method);
    if (!run) {
      abandoned = true;
      break;
    }
    runs.push_back(run->finished);
    failed = run->failed;
    if (!json && !summaryOnly) {
      StandardOutput().Write(PreciseLine(run->finished) + "\n");
    }
  }
  const int signal = InterruptSignal();
  const std::optional<RepeatStatistics> s = RepeatStatisticsOf(runs);
  if (json) {
    Json object = RepeatJson(digits, runs, s, !summaryOnly);
    if (signal != 0) object["interrupted"] = true;
    AddMachine(object, GatherMachineFacts());
    StandardOutput().Write(JsonLine(object));
  } else if (s) {
    StandardOutput().Write(RepeatLine(digits, *s) + "\n");
  }
  if (s) {
    if (const std::optional<std::string> warning = SpreadWarning(*s)) {
      PrintError(*warning);
    }
  }
  if (signal != 0) {
    return Interrupted(
        signal, " after " + std::to_string(runs.size()) + " of " +
                    std::to_string(count) + " runs" +
                    (abandoned ? "; the run under way was abandoned before "
                                 "it wrote its result"
                               : ""));
  }
  return failed ? 1 : 0;
}

int HistoryCommand(std::optional<std::int32_t> digits, bool json) {
  // The entries of the count asked for, or all of them.
  const auto read =
      [&](const std::function<void(const HistoryEntry&)>& onEntry) {
        return ReadRunHistory([&](const HistoryEntry& entry) {
          if (!digits || entry.digits == *digits) onEntry(entry);
        });
      };
  HistorySummaries gathered;
  const HistoryLineCounts history =
      read([&](const HistoryEntry& entry) { gathered.Add(entry); });
  const HistoryPass again = [&](const auto& onEntry) { read(onEntry); };
  // One row per work; a count asked for without a run has a row of its own.
  std::vector<WorkHistory> summaries = gathered.TakeAll(again);
  if (digits && summaries.empty()) {
    summaries.emplace_back().work.digits = *digits;
  }
  if (json) {
    StandardOutput().Write(JsonLine(HistoryJson(history, summaries)));
    return 0;
  }
  for (const std::string& line : HistoryLines(history, summaries)) {
    StandardOutput().Write(line + "\n");
  }
  return 0;
}

int PlotCommand(const std::string& fileName,
                std::optional<std::int32_t> digits) {
  // A run in this folder finishes before its history is drawn, and none
  // starts while the picture is saved.
  const FolderLock lock([] { PrintError(kWaiting); });
  if (digits) {
    // Two passes over the history: how many runs the count has, then the
    // runs the picture draws, in memory that does not grow with them.
    std::int64_t count = 0;
    std::vector<PlotRun> series;  // the first run of each
    ReadRunHistory([&](const HistoryEntry& entry) {
      if (entry.digits != *digits) return;
      ++count;
      PlotRun run = PlotRunOf(entry);
      if (std::ranges::none_of(series, [&](const PlotRun& first) {
            return SameSeries(first, run);
          })) {
        series.push_back(std::move(run));
      }
    });
    RunTimesSelection selection(count,
                                static_cast<std::int64_t>(series.size()));
    ReadRunHistory([&](const HistoryEntry& entry) {
      if (entry.digits == *digits) selection.Add(PlotRunOf(entry));
    });
    const std::vector<PlotRun> runs = selection.Take();
    WriteFileAtomically(fileName,
                        RunTimesSvg(runs, *digits, selection.runCount()));
    return 0;
  }
  // Read as a stream; only the best verified run of every count and
  // method is kept.
  std::vector<PlotRun> runs;
  ReadRunHistory([&](const HistoryEntry& entry) {
    if (!entry.verified) return;
    PlotRun run = PlotRunOf(entry);
    const auto same = std::ranges::find_if(runs, [&](const PlotRun& r) {
      return r.digits == run.digits && r.method == run.method;
    });
    if (same == runs.end()) {
      runs.push_back(std::move(run));
    } else if (run.total < same->total) {
      *same = std::move(run);
    }
  });
  const std::string svg = BestTimesSvg(runs);
  WriteFileAtomically(fileName, svg);
  return 0;
}

int CheckResultCommand(const std::string& fileName) {
  const SharedResultCheck check = CheckSharedResultFile(fileName);
  switch (check.verdict) {
    case SharedResultVerdict::Intact:
      StandardOutput().Write(IntactResultLine(fileName, check) + "\n");
      return 0;
    case SharedResultVerdict::Edited:
      PrintError(fileName + ": edited: its checksum does not match its lines");
      return 1;
    case SharedResultVerdict::NotAResultFile:
      break;
  }
  PrintError(fileName + ": not a result file of dorvane-cli");
  return 1;
}

int RecordsCommand() {
  for (const std::string& line : RecordsViewLines()) {
    StandardOutput().Write(line + "\n");
  }
  return 0;
}

}  // namespace dorvane::cli
