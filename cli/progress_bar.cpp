#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/terminal.h"

namespace dorvane::cli {

namespace {

// The widest bar, and the narrowest worth drawing.
constexpr std::size_t kBarWidth = 40;
constexpr std::size_t kLeastBarWidth = 10;
// When the terminal does not say.
constexpr std::size_t kDefaultColumns = 80;

}  // namespace

void ProgressBar::StartRun() { runStart_ = Clock::now(); }

void ProgressBar::StartPass(std::string label, std::int64_t expectedHalfSteps) {
  FinishPass();
  label_ = std::move(label);
  expected_ = std::max<std::int64_t>(1, expectedHalfSteps);
  lastDrawn_ = {};
  passOpen_ = true;
  Update(0);
}

void ProgressBar::Update(std::int64_t halfSteps) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - runStart_ < kShowAfter || now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  Draw(halfSteps);
}

void ProgressBar::FinishPass() {
  if (passOpen_ && shown_) Draw(expected_);
  passOpen_ = false;
}

std::size_t ProgressBar::Columns() const {
  const std::optional<int> columns = TerminalColumns(out_);
  // A line as wide as the terminal wraps on some terminals: one column less.
  const std::size_t width =
      columns ? static_cast<std::size_t>(*columns) : kDefaultColumns;
  return width > 1 ? width - 1 : 0;
}

void ProgressBar::Draw(std::int64_t halfSteps) {
  // The estimate of a pass's half-steps may fall a little short.
  const std::int64_t done = std::min(halfSteps, expected_);
  const int percent = static_cast<int>(done * 100 / expected_);
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  // label [####....] 100%: the bar shrinks to the terminal, then the label
  // goes, then the bar.
  const std::size_t columns = Columns();
  constexpr std::size_t kFrame = 2 + 2 + 4;  // " [", "] ", "100%"
  std::string label = label_;
  if (label.size() + kFrame + kLeastBarWidth > columns) label.clear();
  const std::size_t room =
      columns > label.size() + kFrame ? columns - label.size() - kFrame : 0;
  const std::size_t barWidth = std::min(kBarWidth, room);
  std::string line;
  if (barWidth > 0) {
    const auto filled = static_cast<std::size_t>(
        done * static_cast<std::int64_t>(barWidth) / expected_);
    std::string bar(filled, '#');
    bar.resize(barWidth, '.');
    line = label + (label.empty() ? "[" : " [") + bar + "] " + percentText;
  } else if (columns >= 4) {
    line = percentText;
  } else {
    return;  // no room at all
  }
  // Back to the start of the line, and over all of the last bar: plain
  // text and spaces, which every terminal and the Windows console show the
  // same way.
  const std::size_t width = line.size();
  if (line.size() < width_) line.resize(std::min(width_, columns), ' ');
  width_ = width;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  const std::size_t width = std::min(width_, Columns());
  std::fprintf(out_, "\r%s\r", std::string(width, ' ').c_str());
  std::fflush(out_);
  shown_ = false;
  width_ = 0;
}

}  // namespace dorvane::cli
