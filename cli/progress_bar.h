// A progress bar for long runs in a terminal: one line on standard error,
// redrawn in place, showing the pass (or stage) that runs, the time since
// the run began, an estimate of the rest of the pass, and the share of its
// steps done, on the terminal's whole width less one column (so that it
// never wraps). It appears only once a run has lasted kShowAfter, is redrawn
// at most ten times a second as the run reports its steps, and at least
// every kTick while a pass runs, so that its time moves through a stage that
// reports no steps; once more at 100 % when a pass ends. It never appears
// when it is not enabled (standard error is not a terminal, or the output
// is JSON).
//
// Threads: the run's thread (and, for Chudnovsky's series, the run's
// threads one call at a time) call the members; a ticking thread of the bar's
// own redraws it. Everything they share is guarded by mutex_.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace dorvane::cli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kShowAfter = std::chrono::seconds(2);
  static constexpr Clock::duration kRedrawEvery =
      std::chrono::milliseconds(100);
  static constexpr Clock::duration kTick = std::chrono::milliseconds(500);

  ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar();

  // A run begins now.
  void StartRun();
  // A pass begins, expected to take about expectedHalfSteps half-steps.
  void StartPass(std::string label, std::int64_t expectedHalfSteps);
  // The pass has done halfSteps half-steps.
  void Update(std::int64_t halfSteps);
  // The pass has ended: a bar on show is drawn full.
  void FinishPass();
  // Takes the bar off the terminal, before a line is printed and at the end;
  // it stays off until the run reports again.
  void Clear();

  // The line drawn for a pass: label, the time since the run began, the
  // estimate of the pass's rest (none when not yet known), and done of
  // expected steps, in columns columns. Parts go as the room shrinks: the
  // estimate, then the time, then the label, then the bar.
  static std::string Line(const std::string& label, Clock::duration elapsed,
                          std::optional<Clock::duration> rest,
                          std::int64_t done, std::int64_t expected,
                          std::size_t columns);

 private:
  void UpdateLocked(std::int64_t halfSteps);
  void FinishPassLocked();
  void ClearLocked();
  void Draw(std::int64_t halfSteps);
  void Tick();
  // The columns the line may take.
  std::size_t Columns() const;

  std::FILE* out_;
  bool enabled_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread ticker_;
  bool stopping_ = false;
  Clock::time_point runStart_{};
  Clock::time_point passStart_{};
  Clock::time_point lastDrawn_{};
  std::string label_;
  std::int64_t expected_ = 1;
  std::int64_t done_ = 0;
  bool shown_ = false;
  bool passOpen_ = false;
  bool held_ = false;      // cleared for a line: off until the run reports
  std::size_t width_ = 0;  // of the bar on the line, while shown
};

}  // namespace dorvane::cli
