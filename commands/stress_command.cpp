#include "commands/stress_command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "commands/fingerprint.h"
#include "engine/digit_counts.h"
#include "engine/machin/series.h"
#include "engine/render.h"
#include "files/text.h"
#include "platform/current_processor.h"

namespace dorvane {

namespace {

using Clock = std::chrono::steady_clock;

constexpr PassParameters kMachinPasses[] = {kFirstPass, kSecondPass};

// Thrown from a pass's progress callback to abandon the computation.
struct Abandoned {};

// The text of pi from the passes of one formula on `threads` threads, or
// nothing when poll asked to stop. With one thread the progress callback
// runs on the calling thread between blocks, and an exception thrown from
// it leaves through ArctanPass with nothing held but the arrays, which
// their value releases.
std::optional<std::string> FormulaText(std::int32_t digitCount,
                                       std::span<const PassParameters> passes,
                                       std::int32_t threads,
                                       const std::function<bool()>& poll) {
  SeriesArrays arrays = AllocateSeriesArrays(digitCount);
  PassOptions options;
  options.threads = threads;
  if (poll) {
    options.progress = [&poll](std::int32_t) {
      if (poll()) throw Abandoned{};
    };
  }
  try {
    for (const PassParameters& pass : passes) {
      // Asked before each pass as well, so that an end requested between two passes does not start
      // the next one.
      if (poll && poll()) return std::nullopt;
      ArctanPass(arrays, pass, options);
    }
  } catch (const Abandoned&) {
    return std::nullopt;
  }
  return std::string(RenderPi(arrays, digitCount).get());
}

std::string MachinReference(std::int32_t digitCount, std::int32_t threads) {
  // Without a poll FormulaText cannot give up, so the optional always holds a text here.
  const std::string text =
      *FormulaText(digitCount, kMachinPasses, threads, nullptr);
  // A count from the list is checked by its fingerprint alone; for any other count a second full
  // computation with kCheckPasses must give the same text.
  const bool isTrue =
      SizeIndexOf(digitCount)
          ? IsTrueExpansion(digitCount, text)
          : FormulaText(digitCount, kCheckPasses, threads, nullptr) == text;
  if (!isTrue) {
    throw StressReferenceError(
        "the true digits could not be computed: Machin's formula and its "
        "check disagree at " +
        std::to_string(digitCount) + " digits");
  }
  return text;
}

// What the threads of one stress test share. In the mode EachThread every
// worker thread runs its own computations; in Together one worker runs
// computations on every thread; in Alternating one worker runs rounds: a
// computation on each thread (a thread each, started for the round and
// joined), then one on all threads together. Each computation reads the
// options and the truth (const) and writes only its own Counts (atomics);
// the errors found go to errors_ under mutex_.
class StressRun {
 public:
  StressRun(const StressOptions& options, std::string truth)
      : options_(options),
        truth_(std::move(truth)),
        counts_(options.mode == StressMode::Together
                    ? 0
                    : static_cast<std::size_t>(options.threads)) {}

  void Run(StressReport& report) {
    start_ = Clock::now();
    deadline_ = start_ + options_.duration;
    std::vector<std::jthread> workers;
    switch (options_.mode) {
      case StressMode::EachThread:
        for (std::size_t i = 0; i < counts_.size(); ++i) {
          workers.emplace_back([this, i] {
            Guarded([&] { EachAlone(static_cast<std::int32_t>(i)); });
          });
        }
        break;
      case StressMode::Together:
        workers.emplace_back([this] { Guarded([&] { Together(); }); });
        break;
      case StressMode::Alternating:
        workers.emplace_back([this] { Guarded([&] { Alternate(); }); });
        break;
    }
    workerCount_ = workers.size();
    try {
      Watch(report);
    } catch (...) {
      // The front end failed: the workers end at their next poll.
      End(StressEnd::Stopped);
      throw;
    }
    workers.clear();  // joins: each has ended by now
    ended_ = Clock::now();
    if (failure_) std::rethrow_exception(failure_);
  }

  StressSummary Summary() const {
    StressSummary summary;
    const int end = end_.load();
    summary.end = end < 0 ? StressEnd::TimeUp : static_cast<StressEnd>(end);
    summary.mode = options_.mode;
    summary.method = options_.method.name;
    summary.digitCount = options_.digitCount;
    summary.threadCount = options_.threads;
    summary.elapsed = ended_ - start_;
    const double minutes =
        std::chrono::duration<double, std::ratio<60>>(summary.elapsed).count();
    const auto summed = [&](const Counts& counts) {
      StressThreadSummary thread;
      thread.runs = counts.runs.load();
      thread.errors = counts.errors.load();
      thread.runsPerMinute =
          minutes > 0 ? static_cast<double>(thread.runs) / minutes : 0;
      summary.runs += thread.runs;
      summary.errors += thread.errors;
      return thread;
    };
    for (const Counts& counts : counts_) {
      summary.threads.push_back(summed(counts));
    }
    summary.together = summed(together_);
    return summary;
  }

 private:
  struct Counts {
    std::atomic<std::int64_t> runs{0};
    std::atomic<std::int64_t> errors{0};
  };

  // Records why the test ends; the first reason stands.
  void End(StressEnd why) {
    int none = -1;
    end_.compare_exchange_strong(none, static_cast<int>(why));
  }

  // The stop request is asked before the deadline, so when both hold at the same poll the test
  // counts as Stopped. Calling this also records the reason, which ends the other workers at their
  // next poll.
  bool ShouldEnd() {
    if (end_.load() >= 0) return true;
    if (options_.stopRequested && options_.stopRequested()) {
      End(StressEnd::Stopped);
      return true;
    }
    if (Clock::now() >= deadline_) {
      End(StressEnd::TimeUp);
      return true;
    }
    return false;
  }

  // Runs a worker's work; the first failure of any is kept for the caller
  // and ends the others. Tells the watch when the worker has ended.
  void Guarded(const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      // Ends the others; the failure is what the caller hears of.
      End(StressEnd::Stopped);
    }
    {
      const std::lock_guard lock(mutex_);
      ++finished_;
    }
    changed_.notify_all();
  }

  // One computation and its comparison, counted in counts: thread -1 for
  // all threads together. False when it was abandoned.
  bool ComputeOnce(std::int32_t thread, std::int64_t run, Counts& counts) {
    const bool together = thread < 0;
    std::vector<std::int32_t> processors;
    const auto notice = [&processors] {
      const std::int32_t processor = CurrentProcessor();
      if (processor >= 0 && std::find(processors.begin(), processors.end(),
                                      processor) == processors.end()) {
        processors.push_back(processor);
      }
    };
    // Called from every thread of a computation together: only the
    // computation's own thread notes its processor.
    const std::thread::id self = std::this_thread::get_id();
    const std::function<bool()> poll = [&] {
      if (std::this_thread::get_id() == self) notice();
      return ShouldEnd();
    };
    notice();
    togetherNow_ = together;
    std::optional<StressResult> result = options_.method.compute(
        options_.digitCount, together ? options_.threads : 1, poll);
    if (!result) return false;
    notice();
    if (options_.corruptResult) {
      options_.corruptResult(thread, run, result->text);
    }
    std::optional<std::int64_t> wrong;
    if (result->checkFailed.empty()) {
      wrong = FirstWrongDigit(result->text, truth_);
    } else {
      wrong = 0;
    }
    const Clock::duration sinceStart = Clock::now() - start_;
    counts.runs.fetch_add(1);
    if (wrong) {
      StressError error;
      error.thread = thread;
      error.together = together;
      error.run = run;
      error.processors = processors;
      error.sinceStart = sinceStart;
      error.firstWrongDigit = *wrong;
      error.checkFailed = result->checkFailed;
      counts.errors.fetch_add(1);
      {
        const std::lock_guard lock(mutex_);
        errors_.push_back(std::move(error));
      }
      if (options_.stopOnError) End(StressEnd::FirstError);
    }
    changed_.notify_all();
    return true;
  }

  void EachAlone(std::int32_t thread) {
    Counts& counts = counts_[static_cast<std::size_t>(thread)];
    for (std::int64_t run = 1; !ShouldEnd(); ++run) {
      if (!ComputeOnce(thread, run, counts)) return;
    }
  }

  void Together() {
    for (std::int64_t run = 1; !ShouldEnd(); ++run) {
      if (!ComputeOnce(-1, run, together_)) return;
    }
  }

  // Rounds until the end: each thread's computation on a thread of its
  // own, joined, then one of all threads together.
  void Alternate() {
    for (std::int64_t round = 1; !ShouldEnd(); ++round) {
      std::vector<std::exception_ptr> failures(counts_.size());
      {
        std::vector<std::jthread> roundThreads;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
          // Reads the options and the truth; writes counts_[i] and
          // failures[i] only (and errors_ under mutex_).
          roundThreads.emplace_back([this, i, round, &failures] {
            try {
              ComputeOnce(static_cast<std::int32_t>(i), round, counts_[i]);
            } catch (...) {
              failures[i] = std::current_exception();
              End(StressEnd::Stopped);
            }
          });
        }
      }
      for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
      }
      if (ShouldEnd() || !ComputeOnce(-1, round, together_)) return;
    }
  }

  StressStatus Status() const {
    StressStatus status;
    status.elapsed = Clock::now() - start_;
    for (const Counts& counts : counts_) {
      status.errors += counts.errors.load();
      status.runs += counts.runs.load();
    }
    status.errors += together_.errors.load();
    status.runs += together_.runs.load();
    status.together = togetherNow_.load();
    return status;
  }

  // Tells the front end, on this thread, until every worker has ended.
  void Watch(StressReport& report) {
    Clock::time_point nextStatus = start_ + options_.statusInterval;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait_until(lock, nextStatus, [this] {
        return !errors_.empty() || finished_ == workerCount_;
      });
      std::vector<StressError> errors = std::exchange(errors_, {});
      const bool done = finished_ == workerCount_;
      lock.unlock();
      for (const StressError& error : errors) report.Error(error);
      if (done) {
        report.Status(Status());
        return;
      }
      if (Clock::now() >= nextStatus) {
        report.Status(Status());
        nextStatus += options_.statusInterval;
        // A front end slower than the interval skips the ticks it missed.
        const Clock::time_point now = Clock::now();
        if (nextStatus < now) nextStatus = now + options_.statusInterval;
      }
      lock.lock();
    }
  }

  const StressOptions& options_;
  const std::string truth_;
  std::vector<Counts> counts_;  // each thread's own computations
  Counts together_;             // the computations of all threads together
  std::atomic<bool> togetherNow_{false};
  Clock::time_point start_;
  Clock::time_point deadline_;
  Clock::time_point ended_;
  // -1 while running, then the StressEnd that ended it.
  std::atomic<int> end_{-1};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StressError> errors_;  // found, not yet reported
  std::size_t workerCount_ = 0;      // set before the watch starts
  std::size_t finished_ = 0;         // workers that have ended
  std::exception_ptr failure_;
};

}  // namespace

StressMethod MachinStressMethod() {
  StressMethod method;
  method.name = "machin";
  method.compute =
      [](std::int32_t digitCount, std::int32_t threads,
         const std::function<bool()>& poll) -> std::optional<StressResult> {
    std::optional<std::string> text =
        FormulaText(digitCount, kMachinPasses, threads, poll);
    if (!text) return std::nullopt;
    return StressResult{std::move(*text), {}};
  };
  method.reference = MachinReference;
  return method;
}

bool StressLeftUntested(const StressSummary& summary) {
  if (summary.runs == 0) return true;
  for (const StressThreadSummary& thread : summary.threads) {
    if (thread.runs == 0) return true;
  }
  return summary.mode != StressMode::EachThread && summary.together.runs == 0;
}

int StressExitStatus(const StressSummary& summary) {
  if (summary.errors > 0) return 1;
  if (summary.end == StressEnd::Stopped) return 130;
  return StressLeftUntested(summary) ? 1 : 0;
}

StressSummary RunStressTest(const StressOptions& options,
                            StressReport& report) {
  if (options.digitCount < kMinDigitCount ||
      options.digitCount > kMaxStressDigitCount) {
    throw std::invalid_argument("digit count out of range: " +
                                std::to_string(options.digitCount));
  }
  if (options.threads < 1) {
    throw std::invalid_argument("a stress test needs at least one thread");
  }
  if (options.duration <= Clock::duration::zero() ||
      options.statusInterval <= Clock::duration::zero()) {
    throw std::invalid_argument("a stress test needs a positive duration");
  }
  if (!options.method.compute || !options.method.reference) {
    throw std::invalid_argument("a stress test needs a method");
  }
  report.Preparing(options.digitCount, options.threads, options.method.name);
  StressRun run(options,
                options.method.reference(options.digitCount, options.threads));
  report.Started(options.digitCount, options.threads, options.method.name);
  run.Run(report);
  const StressSummary summary = run.Summary();
  report.Summary(summary);
  return summary;
}

std::optional<std::chrono::seconds> ParseStressDuration(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  std::int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    default:
      return std::nullopt;
  }
  constexpr std::int64_t kMostSeconds = 1000 * 3600;
  const auto count =
      ParseDecimal<std::int64_t>(text.substr(0, text.size() - 1));
  // Dividing the limit keeps the product below from overflowing: for hours the limit is 3,600,000
  // / 3,600 = 1,000, so "1000h" passes and "1001h" does not.
  if (!count || *count == 0 || *count > kMostSeconds / unit) {
    return std::nullopt;
  }
  return std::chrono::seconds(*count * unit);
}

std::optional<std::int64_t> FirstWrongDigit(std::string_view text,
                                            std::string_view truth) {
  if (text == truth) return std::nullopt;
  // Stops at the end of the shorter text, so a text cut short differs at its own length.
  const auto [wrong, right] =
      std::mismatch(text.begin(), text.end(), truth.begin(), truth.end());
  const auto index = static_cast<std::int64_t>(wrong - text.begin());
  constexpr std::int64_t kHead = 2;  // "3."
  constexpr std::int64_t kEnd = 2;   // "e0"
  if (index < kHead) return 0;
  const std::int64_t decimals = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(truth.size()) - kHead - kEnd);
  // For the truth "3.1415e0", the text "3.1425e0" differs at index 4, which is decimal 4 - 2 + 1 =
  // 3. "3.1415e1" differs at index 7, which would be 6 and is held to 5, one past the four
  // decimals.
  return std::min(index - kHead + 1, decimals + 1);
}

}  // namespace dorvane
