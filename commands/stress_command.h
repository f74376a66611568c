// The stress test: every thread computes pi to the same count again and
// again, each computation on its own thread, or all threads compute one
// result together (the way a run of many digits uses the machine), or the
// two by turns; every result is compared with the true digits, known before
// the clock starts. A machine that
// miscomputes under load (an unstable overclock, a failing core, bad
// memory) shows up as a wrong result, named with the thread, the processor
// it ran on, the moment and the first wrong digit. Toolkit-free; writes no
// file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chudnovsky/chudnovsky.h"
#include "engine/digit_counts.h"

namespace dorvane {

// What one computation of the test gave.
struct StressResult {
  std::string text;  // "3.", the decimals, "e0"; empty when its check failed
  // The method's own check that failed (chudnovsky::CheckName), empty when
  // none did or the method has none.
  std::string checkFailed;
};

// A way of computing pi, as the stress test runs it.
struct StressMethod {
  // The name a front end and the history use ("machin").
  std::string name;
  // The text of pi for digitCount, computed on `threads` threads (1: the
  // calling thread alone). It calls poll now and then (at least every few
  // hundred milliseconds of work, from any of its threads) and gives up,
  // returning nothing, as soon as poll returns true.
  std::function<std::optional<StressResult>(std::int32_t digitCount,
                                            std::int32_t threads,
                                            const std::function<bool()>& poll)>
      compute;
  // The true text for digitCount, computed once before the clock starts, on
  // up to `threads` threads, and checked by a second, independent way.
  // Throws StressReferenceError when the two disagree.
  std::function<std::string(std::int32_t digitCount, std::int32_t threads)>
      reference;
};

// Machin's formula on the machine's fastest kernel (engine/machin/), the
// load of the vector units. Its reference is checked by the known
// fingerprint for the ten counts of the list and by Gauss's formula for any
// other count.
StressMethod MachinStressMethod();

// Chudnovsky's series on GMP (engine/chudnovsky/): large multiplications
// that load the memory. Its reference is a run whose own checks passed (the
// hexadecimal digits by digit extraction, every later stage's check, the
// decimal text's residues), and so is every computation: one whose check
// fails is a wrong result that names the check. A computation gives up at
// poll between the steps of its stages. referenceFaults is a test seam: the
// faults put into the reference's run.
StressMethod ChudnovskyStressMethod(
    const chudnovsky::FaultInjection& referenceFaults = {});

// Thrown before the clock starts when the true digits cannot be had: the
// reference computation and its check disagree, so this machine already
// miscomputes.
class StressReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the threads compute.
enum class StressMode {
  EachThread,   // every thread its own computations, one thread each
  Together,     // all threads one computation together
  Alternating,  // by turns: a computation on each thread, then one together
};

// Where the stress test stands, for a live line.
struct StressStatus {
  std::chrono::steady_clock::duration elapsed{};
  std::int64_t runs = 0;    // results compared, every thread together
  std::int64_t errors = 0;  // of them wrong
  bool together = false;    // the threads compute one result together now
};

// One wrong result.
struct StressError {
  // 0 .. threads - 1; -1 for a computation of all threads together.
  std::int32_t thread = 0;
  bool together = false;  // all threads computed it together
  std::int64_t run = 0;   // the thread's (or together's) computation, from 1
  // The logical processors the computation was seen running on, first seen
  // first; the last is the one it finished on. Empty when the system cannot
  // tell (platform/current_processor.h).
  std::vector<std::int32_t> processors;
  // From the start of the clock to the comparison.
  std::chrono::steady_clock::duration sinceStart{};
  // The decimal place (1 for the first decimal after "3.") of the first
  // digit that differs from the true one; 0 when the text goes wrong before
  // the decimals.
  std::int64_t firstWrongDigit = 0;
  // The computation's own check that failed (StressResult::checkFailed);
  // firstWrongDigit then means nothing.
  std::string checkFailed;
};

// Why a stress test ended.
enum class StressEnd {
  TimeUp,      // the duration has passed
  FirstError,  // stopOnError, and a result was wrong
  Stopped,     // the stop flag was set (Ctrl-C)
};

// One thread's account.
struct StressThreadSummary {
  std::int64_t runs = 0;     // computations finished and compared
  std::int64_t errors = 0;   // of them wrong
  double runsPerMinute = 0;  // runs over the whole test's elapsed time
};

struct StressSummary {
  StressEnd end = StressEnd::TimeUp;
  StressMode mode = StressMode::EachThread;
  std::string method;
  std::int32_t digitCount = 0;
  std::int32_t threadCount = 0;
  std::chrono::steady_clock::duration elapsed{};  // the clock's run
  // Each thread's own computations (none in the mode Together).
  std::vector<StressThreadSummary> threads;
  // The computations of all threads together (none in EachThread).
  StressThreadSummary together;
  std::int64_t runs = 0;    // of every thread and mode
  std::int64_t errors = 0;  // of them wrong
};

// True when the test tested less than it was asked to: a thread (or, in
// the modes with one, the threads together) finished no computation. Such
// a test is no pass.
bool StressLeftUntested(const StressSummary& summary);

// The process's exit status after a stress test: 0 when every result was
// right and every thread finished one, 1 when one was wrong or a thread
// finished none, 130 when it was stopped (Ctrl-C) with none wrong.
int StressExitStatus(const StressSummary& summary);

// What a front end shows; told on the thread that called RunStressTest,
// never from two threads at once.
class StressReport {
 public:
  virtual ~StressReport() = default;
  // The true digits are being computed, on every thread of the test.
  virtual void Preparing(std::int32_t /*digitCount*/, std::int32_t /*threads*/,
                         std::string_view /*method*/) {}
  // The true digits are known and the clock starts.
  virtual void Started(std::int32_t /*digitCount*/, std::int32_t /*threads*/,
                       std::string_view /*method*/) {}
  // About every StressOptions::statusInterval, and once at the end.
  virtual void Status(const StressStatus& status) = 0;
  // A wrong result, as soon as it is found.
  virtual void Error(const StressError& error) = 0;
  // Once, at the end.
  virtual void Summary(const StressSummary& summary) = 0;
};

// The most digits a stress test takes, by either method: every thread holds
// its own text beside the true one.
inline constexpr std::int32_t kMaxStressDigitCount = kMaxDigitCount;

struct StressOptions {
  std::chrono::steady_clock::duration duration = std::chrono::seconds(60);
  // kMinDigitCount .. kMaxStressDigitCount.
  std::int32_t digitCount = 1'000'000;
  // Threads, at least 1: computations at a time, one thread each, or the
  // threads of the computation they share.
  std::int32_t threads = 1;
  StressMode mode = StressMode::EachThread;
  StressMethod method = MachinStressMethod();
  // End at the first wrong result.
  bool stopOnError = false;
  // Asked by every thread now and then; true once the front end wants the
  // test to end (Ctrl-C): it ends as soon as each thread sees it, with its
  // computation in progress left uncounted. May be empty. Called from any
  // thread, at any time: it must be safe to call concurrently.
  std::function<bool()> stopRequested;
  std::chrono::steady_clock::duration statusInterval = std::chrono::seconds(1);
  // A test seam: called with every result before it is compared (thread,
  // -1 for all threads together, the thread's run from 1, the text), so
  // that a test can play a core that miscomputes. Empty in the program.
  std::function<void(std::int32_t thread, std::int64_t run, std::string& text)>
      corruptResult;
};

// Runs a stress test: the true digits first (on every thread the test
// uses), then the clock, then options.threads threads computing in the
// options' mode until the time is up, the stop flag is set or, with
// stopOnError, a result is wrong.
// A computation still running at the end is abandoned and not counted.
// Throws std::invalid_argument for options out of range,
// StressReferenceError when the true digits cannot be had, and what a
// computation throws (SeriesAllocationError when memory is short), after
// every thread has ended.
StressSummary RunStressTest(const StressOptions& options, StressReport& report);

// A duration as the terminal takes it: a whole number and its unit, "30s",
// "10m", "2h"; nothing for any other text, for 0 and beyond 1000 hours.
std::optional<std::chrono::seconds> ParseStressDuration(std::string_view text);

// The decimal place of the first digit where text differs from truth, both
// "3.", decimals, "e0": 0 when they differ before the decimals, and the
// place after truth's last decimal when every decimal is right but what
// follows differs (a text cut short or too long). Nothing when they are
// the same.
std::optional<std::int64_t> FirstWrongDigit(std::string_view text,
                                            std::string_view truth);

}  // namespace dorvane
