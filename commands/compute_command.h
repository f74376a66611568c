// The compute command: from a selected size to pi.dat, the log line and the
// best time, with the progress lines and boxes the user sees. Toolkit-free,
// so that every front end runs the same sequence.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "commands/clock.h"
#include "commands/command_ui.h"
#include "commands/methods.h"
#include "engine/chudnovsky/chudnovsky.h"
#include "engine/digit_counts.h"
#include "engine/machin/series.h"
#include "platform/file_error.h"

namespace dorvane {

// An elapsed time as the history and the reports give it: cut to the
// microsecond, toward zero, as the whole seconds are cut to the second.
constexpr std::chrono::microseconds PreciseTime(
    std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
}

// How a result was found true or false.
enum class CheckMethod {
  Fingerprint,  // a Machin run at a count of the list: its fingerprint
  Chudnovsky,   // a Machin run at another count: Chudnovsky's digits
  OwnChecks,    // a Chudnovsky run: BBP hex digits and the text's residues
};

// A display of how far a run has come, pass by pass (the terminal's
// progress bar). Told on the thread that runs the command.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  // A pass begins: its name, such as "pass 1/2 arctan(1/5)", and about how
  // many half-steps it takes.
  virtual void PassBegins(std::string_view name,
                          std::int64_t expectedHalfSteps) = 0;
  // The pass has begun halfSteps half-steps.
  virtual void HalfStepsBegun(std::int64_t halfSteps) = 0;
};

// What one press of the compute button did.
struct ComputeOutcome {
  bool ran = false;  // false: no valid size was selected
  ComputeMethod method = ComputeMethod::Machin;
  std::int32_t digitCount = 0;
  std::time_t startDate = 0;
  // Elapsed times in whole seconds from the start instant; the exact ones
  // from the moment the start line has been shown (a console's first write
  // can take a tenth of a second, none of it the computation's).
  std::chrono::steady_clock::duration firstPass{};
  std::chrono::steady_clock::duration total{};
  std::int32_t firstPassSeconds = 0;
  std::int32_t totalSeconds = 0;
  std::string kernel;        // the series kernel that ran
  std::int32_t threads = 1;  // threads that ran the passes
  // Machin's passes were held to the usable CPUs, fewer than the threads
  // asked (see ComputeEnvironment::usableCpus).
  bool threadsCapped = false;
  bool verified = false;  // the text matched the true expansion
  CheckMethod check = CheckMethod::Fingerprint;
  // The check by other arithmetic (Chudnovsky's digits for a Machin run,
  // the BBP digits and the residues for a Chudnovsky run), timed apart from
  // the run (zero for a fingerprint).
  std::chrono::steady_clock::duration checkTime{};
  // The check that found the result wrong, empty when it is true: the
  // fingerprint ("fingerprint"), Chudnovsky's digits ("chudnovsky digits"),
  // or the Chudnovsky stage whose check failed (chudnovsky::CheckName).
  std::string checkFailed;
  std::optional<std::int32_t> bestSeconds;  // the record after this run
  // SHA-256 of "3." and the computed decimals (commands/digits_checksum.h),
  // right or wrong, so that anyone can compare them with a published value.
  std::string digitsSha256;
};

// The folder lock as a run holds it (platform/folder_lock.h): released when
// destroyed.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

// Takes the folder lock of the working folder and of otherFolders, calling
// onWait once, on the calling thread, before it waits for another run.
// Returns null when the wait was given up (the window was closed meanwhile).
// Throws FileError when the lock cannot be taken at all.
using LockTaker = std::function<std::unique_ptr<HeldLock>(
    const std::function<void()>& onWait,
    std::span<const std::string> otherFolders)>;

// Takes the lock on the calling thread, which waits as long as another run
// holds it.
std::unique_ptr<HeldLock> TakeLockInPlace(
    const std::function<void()>& onWait,
    std::span<const std::string> otherFolders);

struct ComputeEnvironment {
  CommandClock clock = CommandClock::System();
  // Called once the first pass's line has been shown, before the second
  // pass starts. Tests look at the front end there.
  std::function<void()> afterFirstPassShown;
  // Called after the second pass, before the rendering. Tests use it to
  // play a machine that miscomputes.
  std::function<void(SeriesArrays&)> afterPasses;
  // The threads each pass runs on: 1, the classic single-core score, unless
  // a front end asks for more. The digits are the same for any number.
  std::int32_t threads = 1;
  // The CPUs the process may run on (0: not known). Machin's passes run on
  // no more threads than that: a thread of a pass hands its block to the
  // next one many times a second, and threads that take turns on one core
  // only add those hand-overs (on 2 CPUs, 32 threads took 2.2 times as long
  // as 2).
  std::int32_t usableCpus = 0;
  // Told how far the passes have come; none when null.
  PassProgress* progress = nullptr;
  // How pi is computed. The window's runs are Machin's.
  ComputeMethod method = ComputeMethod::Machin;
  // Told how far a Chudnovsky run has come (from any of its threads, one
  // call at a time); none when empty.
  chudnovsky::ProgressFunction chudnovskyProgress;
  // A test seam: wrong words put into a Chudnovsky run's intermediate
  // results, to see its checks catch them.
  chudnovsky::FaultInjection chudnovskyFaults;
  // Once asked to stop, Machin's passes and a Chudnovsky computation (the
  // method's or the check of a Machin run) throw dorvane::Stopped, having
  // written nothing.
  std::stop_token stop;
  // How the folder lock is taken: TakeLockInPlace when empty. The window
  // takes it where waiting does not stop its events.
  LockTaker takeLock;
};

// One file a finished computation could not write after pi.dat.
struct SaveFailure {
  FileError error;
  // The record file could not be read, so the time was not recorded
  // (saving would have replaced every record it holds).
  bool timeNotRecorded = false;
};

// The files a finished computation could not write after pi.dat: the log
// line, the record, the history. what() has one line per failure, each
// naming the file and the reason.
class RunFailure : public std::runtime_error {
 public:
  explicit RunFailure(std::vector<SaveFailure> failures);
  const std::vector<SaveFailure>& failures() const noexcept {
    return failures_;
  }

 private:
  std::vector<SaveFailure> failures_;
};

// Runs the compute command for the drop-down's selected index. Everything it
// shows goes through ui. Every finished computation, verified or not, adds
// one line to the run history, after the log line and the record.
//
// One computation at a time per folder: the command holds the folder's lock
// from before it loads the record table until its record is saved, and
// waits for it when another run holds it (ui.NoteWaiting() is called once;
// environment.takeLock decides how it waits). A wait given up ends the
// command at once, with nothing shown and no file touched. Temporary files
// of runs that died are removed first.
//
// Failures are reported, never hidden behind the completion box:
// - pi.dat or pai.dat cannot be written: FileError, before anything is
//   logged or recorded;
// - the log line, the record or the history line cannot be written: the
//   others are still written, then RunFailure (a wrong result with a
//   history that cannot be written: FileError);
// - kiroku.dat exists but cannot be read: the computation still runs and
//   writes pi.dat and its log line; the record file is not touched, and
//   RunFailure says that the time was not recorded.
ComputeOutcome RunComputeCommand(std::int32_t sizeIndex, CommandUi& ui,
                                 const ComputeEnvironment& environment = {});

// The same sequence for any digit count in the range of the environment's
// method (the terminal's). A Machin run at a count of the list is checked
// by its fingerprint and has its record; at any other count it is checked
// against Chudnovsky's digits, is logged when true and has no record. A
// Chudnovsky run is checked by its own checks, is logged when true and
// never has a record. Throws std::invalid_argument for a count out of the
// method's range.
ComputeOutcome RunComputeCommandForDigits(
    std::int32_t digitCount, CommandUi& ui,
    const ComputeEnvironment& environment = {});

}  // namespace dorvane
