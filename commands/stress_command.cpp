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
      if (poll && poll()) return std::nullopt;
      ArctanPass(arrays, pass, options);
    }
  } catch (const Abandoned&) {
    return std::nullopt;
  }
  return std::string(RenderPi(arrays, digitCount).get());
}

std::string MachinReference(std::int32_t digitCount, std::int32_t threads) {
  const std::string text =
      *FormulaText(digitCount, kMachinPasses, threads, nullptr);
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

// What the threads of one stress test share.
class StressRun {
 public:
  StressRun(const StressOptions& options, std::string truth)
      : options_(options),
        truth_(std::move(truth)),
        counts_(static_cast<std::size_t>(options.threads)) {}

  void Run(StressReport& report) {
    start_ = Clock::now();
    deadline_ = start_ + options_.duration;
    std::vector<std::jthread> workers;
    workers.reserve(counts_.size());
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      workers.emplace_back([this, i] { Work(static_cast<std::int32_t>(i)); });
    }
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
    summary.method = options_.method.name;
    summary.digitCount = options_.digitCount;
    summary.elapsed = ended_ - start_;
    const double minutes =
        std::chrono::duration<double, std::ratio<60>>(summary.elapsed).count();
    for (const Counts& counts : counts_) {
      StressThreadSummary thread;
      thread.runs = counts.runs.load();
      thread.errors = counts.errors.load();
      thread.runsPerMinute =
          minutes > 0 ? static_cast<double>(thread.runs) / minutes : 0;
      summary.runs += thread.runs;
      summary.errors += thread.errors;
      summary.threads.push_back(thread);
    }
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

  void Work(std::int32_t thread) {
    Counts& counts = counts_[static_cast<std::size_t>(thread)];
    std::vector<std::int32_t> processors;
    const auto notice = [&processors] {
      const std::int32_t processor = CurrentProcessor();
      if (processor >= 0 && std::find(processors.begin(), processors.end(),
                                      processor) == processors.end()) {
        processors.push_back(processor);
      }
    };
    const std::function<bool()> poll = [&] {
      notice();
      return ShouldEnd();
    };
    try {
      for (std::int64_t run = 1; !ShouldEnd(); ++run) {
        processors.clear();
        notice();
        std::optional<std::string> text =
            options_.method.compute(options_.digitCount, poll);
        if (!text) break;
        notice();
        if (options_.corruptResult) options_.corruptResult(thread, run, *text);
        const std::optional<std::int64_t> wrong =
            FirstWrongDigit(*text, truth_);
        const Clock::duration sinceStart = Clock::now() - start_;
        counts.runs.fetch_add(1);
        if (wrong) {
          StressError error;
          error.thread = thread;
          error.run = run;
          error.processors = processors;
          error.sinceStart = sinceStart;
          error.firstWrongDigit = *wrong;
          counts.errors.fetch_add(1);
          {
            const std::lock_guard lock(mutex_);
            errors_.push_back(std::move(error));
          }
          if (options_.stopOnError) End(StressEnd::FirstError);
        }
        changed_.notify_all();
      }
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

  StressStatus Status() const {
    StressStatus status;
    status.elapsed = Clock::now() - start_;
    for (const Counts& counts : counts_) {
      status.errors += counts.errors.load();
      status.runs += counts.runs.load();
    }
    return status;
  }

  // Tells the front end, on this thread, until every worker has ended.
  void Watch(StressReport& report) {
    Clock::time_point nextStatus = start_ + options_.statusInterval;
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait_until(lock, nextStatus, [this] {
        return !errors_.empty() || finished_ == counts_.size();
      });
      std::vector<StressError> errors = std::exchange(errors_, {});
      const bool done = finished_ == counts_.size();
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
  std::vector<Counts> counts_;
  Clock::time_point start_;
  Clock::time_point deadline_;
  Clock::time_point ended_;
  // -1 while running, then the StressEnd that ended it.
  std::atomic<int> end_{-1};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StressError> errors_;  // found, not yet reported
  std::size_t finished_ = 0;         // workers that have ended
  std::exception_ptr failure_;
};

}  // namespace

StressMethod MachinStressMethod() {
  StressMethod method;
  method.name = "machin";
  method.compute = [](std::int32_t digitCount,
                      const std::function<bool()>& poll) {
    return FormulaText(digitCount, kMachinPasses, 1, poll);
  };
  method.reference = MachinReference;
  return method;
}

int StressExitStatus(const StressSummary& summary) {
  if (summary.errors > 0) return 1;
  return summary.end == StressEnd::Stopped ? 130 : 0;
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
  if (!count || *count == 0 || *count > kMostSeconds / unit) {
    return std::nullopt;
  }
  return std::chrono::seconds(*count * unit);
}

std::optional<std::int64_t> FirstWrongDigit(std::string_view text,
                                            std::string_view truth) {
  if (text == truth) return std::nullopt;
  const auto [wrong, right] =
      std::mismatch(text.begin(), text.end(), truth.begin(), truth.end());
  const auto index = static_cast<std::int64_t>(wrong - text.begin());
  constexpr std::int64_t kHead = 2;  // "3."
  constexpr std::int64_t kEnd = 2;   // "e0"
  if (index < kHead) return 0;
  const std::int64_t decimals = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(truth.size()) - kHead - kEnd);
  return std::min(index - kHead + 1, decimals + 1);
}

}  // namespace dorvane
