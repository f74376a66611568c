#include "commands/compute_command.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/digits_checksum.h"
#include "commands/elapsed.h"
#include "commands/fingerprint.h"
#include "commands/history_digest.h"
#include "commands/messages.h"
#include "commands/version.h"
#include "engine/render.h"
#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/record_file.h"
#include "files/result_file.h"
#include "files/run_history.h"
#include "files/run_log.h"
#include "files/temporary_files.h"
#include "files/text.h"
#include "platform/cpu_model.h"
#include "platform/folder_lock.h"
#include "platform/local_time.h"
#include "platform/machine_facts.h"

namespace dorvane {

namespace {

std::int32_t WholeSeconds(std::chrono::steady_clock::duration d) {
  // duration_cast truncates toward zero.
  return static_cast<std::int32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

std::string StartLine(std::time_t startDate) {
  std::string date = DateText(startDate);
  date.back() = ' ';  // the newline that ends the date text
  return std::string(messages::kStartPrefix) + date;
}

// The history line of a finished computation.
HistoryEntry HistoryEntryOf(const ComputeOutcome& outcome) {
  HistoryEntry entry;
  entry.start = IsoLocalTimeText(outcome.startDate);
  entry.digits = outcome.digitCount;
  entry.firstPass = PreciseTime(outcome.firstPass);
  entry.total = PreciseTime(outcome.total);
  entry.kernel = outcome.kernel;
  entry.threads = outcome.threads;
  entry.cpu = CpuModelName();
  entry.verified = outcome.verified;
  entry.version = ProgramVersion();
  entry.machine = HistoryMachineOf(GatherMachineFacts());
  entry.method = std::string(MethodName(outcome.method));
  return entry;
}

// Appends entry to the history and tells the digest of it.
void AppendToHistory(const HistoryEntry& entry) {
  PrepareHistoryDigest();
  NoteAppendedHistoryEntry(entry, AppendHistoryEntry(entry));
}

// The threads asked for Machin's passes: the environment's, at most its
// usable CPUs.
std::int32_t PassThreads(const ComputeEnvironment& environment) {
  return environment.usableCpus > 0
             ? std::min(environment.threads, environment.usableCpus)
             : environment.threads;
}

// One pass on the environment's threads, told to its progress display as
// the pass `number` of `count` of its formula (name: "pass" or "check").
// Returns what the pass did: its kernel and the threads that ran it.
PassTrace RunPass(SeriesArrays& arrays, std::int32_t digitCount,
                  const PassParameters& pass, std::string_view name, int number,
                  int count, const ComputeEnvironment& environment) {
  PassOptions options;
  options.threads = PassThreads(environment);
  options.stop = environment.stop;
  if (PassProgress* progress = environment.progress) {
    const int x = static_cast<int>(
        std::lround(std::sqrt(static_cast<double>(pass.squaredDivisor))));
    progress->PassBegins(std::string(name) + " " + std::to_string(number) +
                             "/" + std::to_string(count) + " arctan(1/" +
                             std::to_string(x) + ")",
                         ExpectedHalfSteps(digitCount, pass));
    options.progress = [progress](std::int32_t halfSteps) {
      progress->HalfStepsBegun(halfSteps);
    };
  }
  PassTrace trace;
  ArctanPass(arrays, pass, options, &trace);
  return trace;
}

// Computes pi by Chudnovsky's series, other arithmetic entirely, and
// compares every digit with text as its text comes, piece by piece. Returns
// the check that failed (ComputeOutcome::checkFailed), empty when they
// agree.
std::string ChudnovskyDisagreement(std::int32_t digitCount, const char* text,
                                   const ComputeEnvironment& environment) {
  chudnovsky::Options options;
  options.digitCount = digitCount;
  options.threads = std::max(environment.threads, 1);
  options.faults = environment.chudnovskyFaults;
  options.stop = environment.stop;
  chudnovsky::PiComputation pi(options);
  const std::string_view expected(text);
  std::size_t offset = 0;
  bool same = true;
  const chudnovsky::Check verdict = pi.WriteText([&](std::string_view piece) {
    same = same && expected.substr(offset, piece.size()) == piece;
    offset += piece.size();
  });
  if (verdict != chudnovsky::Check::kPassed) {
    return chudnovsky::CheckName(verdict);
  }
  return same && offset == expected.size() ? "" : "chudnovsky digits";
}

// What a computation produced, before anything is saved: the text of pi
// and whether its check found it true.
struct ComputedPi {
  std::unique_ptr<char[]> text;  // null when it went to pai.dat already
  bool textWritten = false;      // pai.dat holds the text
  bool verified = false;
};

// The computation and its check by Machin's formula, from the start line to
// the second pass's line: fills in the outcome's times, kernel and check.
// A listed count is checked by its fingerprint, any other against
// Chudnovsky's digits.
ComputedPi ComputeByMachin(DigitCount count, ComputeOutcome& outcome,
                           CommandUi& ui,
                           const ComputeEnvironment& environment) {
  const std::int32_t digitCount = count.digits();
  ComputedPi result;
  outcome.check =
      count.listed() ? CheckMethod::Fingerprint : CheckMethod::Chudnovsky;
  ui.ClearLines();
  outcome.startDate = environment.clock.wallNow();
  const auto startInstant = environment.clock.monotonicNow();
  ui.AddLine(StartLine(outcome.startDate));
  const auto preciseStart = environment.clock.monotonicNow();

  SeriesArrays arrays = AllocateSeriesArrays(digitCount);
  // Runs one pass and shows the time since the start instant; returns the
  // clock reading at its end.
  const auto timedPass = [&](const PassParameters& pass, int number,
                             std::string_view doneText) {
    const PassTrace trace =
        RunPass(arrays, digitCount, pass, "pass", number, 2, environment);
    outcome.kernel = std::string(trace.kernel);
    outcome.threads = std::max(outcome.threads, trace.threads);
    const auto end = environment.clock.monotonicNow();
    ui.AddLine(HoursMinutesSecondsText(
                   SplitElapsed(WholeSeconds(end - startInstant))) +
               std::string(doneText));
    return end;
  };
  const auto firstEnd = timedPass(kFirstPass, 1, messages::kFirstPassDone);
  outcome.firstPass = firstEnd - preciseStart;
  outcome.firstPassSeconds = WholeSeconds(firstEnd - startInstant);
  if (environment.afterFirstPassShown) environment.afterFirstPassShown();
  const auto secondEnd = timedPass(kSecondPass, 2, messages::kSecondPassDone);
  outcome.total = secondEnd - preciseStart;
  outcome.totalSeconds = WholeSeconds(secondEnd - startInstant);
  // Held to the CPUs when as many ran as there are; fewer ran when the
  // blocks were too short to share between more.
  const std::int32_t passThreads = PassThreads(environment);
  outcome.threadsCapped =
      passThreads < environment.threads && outcome.threads == passThreads;

  if (environment.afterPasses) environment.afterPasses(arrays);

  result.text = RenderPi(arrays, digitCount);
  if (count.listed()) {
    result.verified = IsTrueExpansion(digitCount, result.text.get());
    if (!result.verified) outcome.checkFailed = "fingerprint";
  } else {
    // The check needs memory of its own; the arrays are done with.
    ReleaseSeriesArrays(arrays);
    const auto checkStart = environment.clock.monotonicNow();
    outcome.checkFailed =
        ChudnovskyDisagreement(digitCount, result.text.get(), environment);
    result.verified = outcome.checkFailed.empty();
    outcome.checkTime = environment.clock.monotonicNow() - checkStart;
  }
  outcome.digitsSha256 = DigitsSha256OfResultText(result.text.get());
  return result;
}

// The computation and its checks by Chudnovsky's series, from the start
// line to the second time line: the first time line when the series is
// summed, the second when the number is computed and its text is out. The
// text goes piece by piece into pai.dat, never held whole. A run whose
// hexadecimal digits are found wrong writes no text.
ComputedPi ComputeByChudnovsky(DigitCount count, ComputeOutcome& outcome,
                               CommandUi& ui,
                               const ComputeEnvironment& environment) {
  ComputedPi result;
  outcome.check = CheckMethod::OwnChecks;
  outcome.kernel = "gmp";
  outcome.threads = std::max(environment.threads, 1);
  ui.ClearLines();
  outcome.startDate = environment.clock.wallNow();
  const auto startInstant = environment.clock.monotonicNow();
  ui.AddLine(StartLine(outcome.startDate));
  const auto preciseStart = environment.clock.monotonicNow();

  // The clock reading when the series was summed. Set on the run's
  // threads, read once the constructor has joined them.
  std::optional<std::chrono::steady_clock::duration> seriesDone;
  chudnovsky::Options options;
  options.digitCount = count.digits();
  options.threads = outcome.threads;
  options.faults = environment.chudnovskyFaults;
  options.stop = environment.stop;
  options.progress = [&](chudnovsky::Stage stage, std::int64_t done,
                         std::int64_t total) {
    if (stage != chudnovsky::Stage::kSeries && !seriesDone) {
      seriesDone = environment.clock.monotonicNow();
    }
    if (environment.chudnovskyProgress) {
      environment.chudnovskyProgress(stage, done, total);
    }
  };
  chudnovsky::PiComputation pi(options);
  const auto timeLine = [&](std::chrono::steady_clock::duration elapsed,
                            std::string_view doneText) {
    ui.AddLine(HoursMinutesSecondsText(SplitElapsed(WholeSeconds(elapsed))) +
               std::string(doneText));
  };
  const auto seriesEnd = seriesDone.value_or(environment.clock.monotonicNow());
  outcome.firstPass = seriesEnd - preciseStart;
  outcome.firstPassSeconds = WholeSeconds(seriesEnd - startInstant);
  timeLine(seriesEnd - startInstant, messages::kSeriesDone);
  if (environment.afterFirstPassShown) environment.afterFirstPassShown();

  chudnovsky::Check verdict = pi.verdict();
  if (verdict == chudnovsky::Check::kPassed) {
    ResultTextWriter writer;
    DigitsSha256Stream checksum;
    verdict = pi.WriteText([&](std::string_view piece) {
      writer.Write(piece);
      checksum.Add(piece);
    });
    writer.Commit();
    outcome.digitsSha256 = checksum.Finish();
    result.textWritten = true;
  }
  const auto checkTime =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(pi.seconds().check));
  outcome.checkTime = checkTime;
  // The time of the run leaves out its checks, as a Machin run's does.
  const auto end =
      std::max(seriesEnd, environment.clock.monotonicNow() - checkTime);
  outcome.total = end - preciseStart;
  outcome.totalSeconds = WholeSeconds(end - startInstant);
  timeLine(end - startInstant, messages::kConversionDone);
  result.verified = verdict == chudnovsky::Check::kPassed;
  if (!result.verified) outcome.checkFailed = chudnovsky::CheckName(verdict);
  return result;
}

// Writes pi.dat and shows its line. The text is released before the layout.
// A computation whose text is in pai.dat already has it laid out; one that
// wrote none leaves pi.dat as it was.
void SaveResult(ComputedPi& computed, CommandUi& ui) {
  if (computed.text) {
    WriteResultText(computed.text.get());
    computed.text.reset();
    computed.textWritten = true;
  }
  if (!computed.textWritten) return;
  FormatResultFile();
  ui.AddLine(messages::kResultWritten);
}

// The folder a command works in, from its start on: locked against other
// runs, cleared of the temporary files a killed run left, and its records
// loaded (HoldFolder).
struct HeldFolder {
  std::unique_ptr<HeldLock> lock;
  RecordTable table;
  std::optional<FileError> unreadableRecords;
};

// Writes the log line, the record and the history line of a true result;
// a failed one does not cost the others. Returns the failures, one line
// each. The folder stays locked until the record is saved.
std::vector<SaveFailure> SaveRun(DigitCount count, ComputeOutcome& outcome,
                                 HeldFolder& folder) {
  RecordTable& table = folder.table;
  const std::optional<FileError>& unreadableRecords = folder.unreadableRecords;
  std::vector<SaveFailure> failures;
  const ElapsedTime total = SplitElapsed(outcome.totalSeconds);
  try {
    AppendRunLog(count.digits(), total.hours, total.minutes, total.seconds,
                 outcome.startDate);
  } catch (const FileError& error) {
    failures.push_back({error});
  }
  // Only Machin's runs at the ten counts of the list have records: a
  // record compares the same work.
  const bool recorded =
      count.listed() && outcome.method == ComputeMethod::Machin;
  if (recorded && unreadableRecords) {
    // Saving would replace every record the file holds with this one.
    failures.push_back({*unreadableRecords, true});
  } else if (recorded) {
    try {
      UpdateBestTime(table, count.sizeIndex(), outcome.totalSeconds);
      outcome.bestSeconds = table[count.sizeIndex()];
    } catch (const FileError& error) {
      failures.push_back({error});
    }
  }
  folder.lock.reset();
  try {
    AppendToHistory(HistoryEntryOf(outcome));
  } catch (const FileError& error) {
    failures.push_back({error});
  }
  return failures;
}

// The sequence from the start line on, in the held folder.
ComputeOutcome Compute(DigitCount count, HeldFolder& folder, CommandUi& ui,
                       const ComputeEnvironment& environment) {
  ComputeOutcome outcome;
  outcome.ran = true;
  outcome.digitCount = count.digits();

  outcome.method = environment.method;
  // A result that could not be saved ends the run before its work.
  CheckResultFilesWritable(count.digits());
  // The run's peak memory is its own (the history's peak_memory_bytes).
  ResetPeakResidentBytes();
  ComputedPi computed =
      environment.method == ComputeMethod::Chudnovsky
          ? ComputeByChudnovsky(count, outcome, ui, environment)
          : ComputeByMachin(count, outcome, ui, environment);
  outcome.verified = computed.verified;
  SaveResult(computed, ui);

  if (!outcome.verified) {
    // A machine that miscomputes gets neither a log line nor a record; the
    // result stays in pi.dat for inspection.
    if (count.listed() && outcome.method == ComputeMethod::Machin &&
        folder.table[count.sizeIndex()] != NoRecord) {
      outcome.bestSeconds = folder.table[count.sizeIndex()];
    }
    folder.lock.reset();
    // The history file has its own lock: appended after the folder is free.
    AppendToHistory(HistoryEntryOf(outcome));
    ui.ShowBox(messages::kWrongResult, messages::kCaption, BoxIcon::Error);
    return outcome;
  }

  std::vector<SaveFailure> failures = SaveRun(count, outcome, folder);
  if (!failures.empty()) throw RunFailure(std::move(failures));
  ui.ShowBox(messages::kFinished, messages::kCaption, BoxIcon::None);
  return outcome;
}

// The lock of a run's folders, as the environment takes it.
std::unique_ptr<HeldLock> TakeRunLock(CommandUi& ui,
                                      const ComputeEnvironment& environment) {
  const std::vector<std::string> folders = LinkedFolders(kReplacedFileNames);
  const auto onWait = [&ui] { ui.NoteWaiting(); };
  return environment.takeLock ? environment.takeLock(onWait, folders)
                              : TakeLockInPlace(onWait, folders);
}

// Holds the working folder for a command; nothing when the wait for another
// run was given up.
std::optional<HeldFolder> HoldFolder(CommandUi& ui,
                                     const ComputeEnvironment& environment) {
  HeldFolder folder;
  folder.lock = TakeRunLock(ui, environment);
  if (!folder.lock) return std::nullopt;
  RemoveStaleTemporaryFiles(kReplacedFileNames);
  folder.unreadableRecords = LoadRecordTable(folder.table);
  return folder;
}

}  // namespace

std::unique_ptr<HeldLock> TakeLockInPlace(
    const std::function<void()>& onWait,
    std::span<const std::string> otherFolders) {
  struct InPlace final : HeldLock {
    InPlace(const std::function<void()>& onWait,
            std::span<const std::string> otherFolders)
        : lock(onWait, otherFolders) {}
    FolderLock lock;
  };
  return std::make_unique<InPlace>(onWait, otherFolders);
}

namespace {

// One line per failure: the file error's text, and after an unreadable
// record file that the time was not recorded.
std::string FailureLines(const std::vector<SaveFailure>& failures) {
  std::string text;
  for (const SaveFailure& failure : failures) {
    if (!text.empty()) text += '\n';
    text += failure.error.what();
    if (failure.timeNotRecorded) text += messages::kTimeNotRecorded;
  }
  return text;
}

}  // namespace

RunFailure::RunFailure(std::vector<SaveFailure> failures)
    : std::runtime_error(FailureLines(failures)),
      failures_(std::move(failures)) {}

ComputeOutcome RunComputeCommand(std::int32_t sizeIndex, CommandUi& ui,
                                 const ComputeEnvironment& environment) {
  std::optional<HeldFolder> folder = HoldFolder(ui, environment);
  if (!folder) return {};
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) {
    folder->lock.reset();
    ui.ShowBox(messages::kSelectDigits, messages::kCaption, BoxIcon::Warning);
    return {};
  }
  return Compute(DigitCount::OfSizeIndex(sizeIndex), *folder, ui, environment);
}

ComputeOutcome RunComputeCommandForDigits(
    std::int32_t digitCount, CommandUi& ui,
    const ComputeEnvironment& environment) {
  if (digitCount < MinDigitCountOf(environment.method) ||
      digitCount > MaxDigitCountOf(environment.method)) {
    throw std::invalid_argument("digit count out of range: " +
                                std::to_string(digitCount));
  }
  std::optional<HeldFolder> folder = HoldFolder(ui, environment);
  if (!folder) return {};
  return Compute(DigitCount(digitCount), *folder, ui, environment);
}

}  // namespace dorvane
