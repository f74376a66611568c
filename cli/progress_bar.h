// A progress bar for long runs in a terminal: one line on standard error,
// redrawn in place, showing the pass that runs and the share of its
// half-steps done. It appears only once a run has lasted kShowAfter, is
// redrawn at most ten times a second (and once more at 100 % when a pass
// ends), fits the terminal's width less one column (so that it never wraps),
// and never appears when it is not enabled (standard error is not a
// terminal, or the output is JSON).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dorvane::cli {

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kShowAfter = std::chrono::seconds(2);
  static constexpr Clock::duration kRedrawEvery =
      std::chrono::milliseconds(100);

  ProgressBar(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() { Clear(); }

  // A run begins now.
  void StartRun();
  // A pass begins, expected to take about expectedHalfSteps half-steps.
  void StartPass(std::string label, std::int64_t expectedHalfSteps);
  // The pass has done halfSteps half-steps.
  void Update(std::int64_t halfSteps);
  // The pass has ended: a bar on show is drawn full.
  void FinishPass();
  // Takes the bar off the terminal, before a line is printed and at the end.
  void Clear();

 private:
  void Draw(std::int64_t halfSteps);
  // The columns the line may take.
  std::size_t Columns() const;

  std::FILE* out_;
  bool enabled_;
  Clock::time_point runStart_{};
  Clock::time_point lastDrawn_{};
  std::string label_;
  std::int64_t expected_ = 1;
  bool shown_ = false;
  bool passOpen_ = false;
  std::size_t width_ = 0;  // of the bar on the line, while shown
};

}  // namespace dorvane::cli
