/*
 * Draws and erases a one-line bar whose state is shared by the reporting threads and a ticker
 * thread. Reports store the step count and redraw at a limited rate; the ticker redraws from the
 * stored count when reports are sparse. Both end in Draw, which estimates the remaining time, has
 * Line lay out the text and remembers its width for later erasing. StartRun comes first, since it
 * sets the time that elapsed time is measured from and starts the ticker. Helpers ending in
 * Locked, and Draw, expect the caller to hold mutex_.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/terminal.h"

namespace dorvane::cli {

namespace {

// The narrowest bar worth drawing.
constexpr std::size_t kLeastBarWidth = 10;
// When the terminal does not say.
constexpr std::size_t kDefaultColumns = 80;

// m:ss, or h:mm:ss from an hour on.
std::string TimeText(ProgressBar::Clock::duration time) {
  const auto seconds = static_cast<long long>(
      std::chrono::duration_cast<std::chrono::seconds>(time).count());
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

ProgressBar::~ProgressBar() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The join happens with mutex_ released, because Tick must take it again to leave its wait and
  // see stopping_. Only then is the line erased, so no tick can redraw it.
  if (ticker_.joinable()) ticker_.join();
  const std::lock_guard<std::mutex> hold(mutex_);
  ClearLocked();
}

void ProgressBar::StartRun() {
  const std::lock_guard<std::mutex> hold(mutex_);
  runStart_ = Clock::now();
  // One ticker serves later runs too. Started here, it blocks on mutex_ until this call returns.
  if (enabled_ && !ticker_.joinable())
    ticker_ = std::thread([this] { Tick(); });
}

void ProgressBar::StartPass(std::string label, std::int64_t expectedHalfSteps) {
  const std::lock_guard<std::mutex> hold(mutex_);
  // Must precede the assignments below: the closing full bar still needs the old pass's label_ and
  // expected_.
  FinishPassLocked();
  label_ = std::move(label);
  expected_ = std::max<std::int64_t>(1, expectedHalfSteps);
  passStart_ = Clock::now();
  lastDrawn_ = {};
  passOpen_ = true;
  UpdateLocked(0);
}

void ProgressBar::Update(std::int64_t halfSteps) {
  const std::lock_guard<std::mutex> hold(mutex_);
  UpdateLocked(halfSteps);
}

void ProgressBar::UpdateLocked(std::int64_t halfSteps) {
  // Stored even when nothing is drawn, so that the next tick shows the latest count.
  done_ = halfSteps;
  held_ = false;
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - runStart_ < kShowAfter || now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  Draw(halfSteps);
}

void ProgressBar::FinishPass() {
  const std::lock_guard<std::mutex> hold(mutex_);
  FinishPassLocked();
}

void ProgressBar::FinishPassLocked() {
  // A bar not on show stays off, so short runs never flash a full one.
  if (passOpen_ && shown_) Draw(expected_);
  passOpen_ = false;
}

void ProgressBar::Tick() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!stopping_) {
    // Releases mutex_ while asleep. An early wake does no harm, as the times are checked again
    // below.
    wake_.wait_for(hold, kTick);
    if (stopping_) break;
    const Clock::time_point now = Clock::now();
    if (passOpen_ && !held_ && now - runStart_ >= kShowAfter &&
        now - lastDrawn_ >= kTick) {
      lastDrawn_ = now;
      Draw(done_);
    }
  }
}

std::size_t ProgressBar::Columns() const {
  const std::optional<int> columns = TerminalColumns(out_);
  // A line as wide as the terminal wraps on some terminals: one column less.
  const std::size_t width =
      columns ? static_cast<std::size_t>(*columns) : kDefaultColumns;
  return width > 1 ? width - 1 : 0;
}

std::string ProgressBar::Line(const std::string& label, Clock::duration elapsed,
                              std::optional<Clock::duration> rest,
                              std::int64_t done, std::int64_t expected,
                              std::size_t columns) {
  expected = std::max<std::int64_t>(expected, 1);
  // The estimate of a pass's steps may fall a little short.
  done = std::clamp<std::int64_t>(done, 0, expected);
  // Rounds down, so 100% appears only when done equals expected.
  const int percent = static_cast<int>(done * 100 / expected);
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  constexpr std::size_t kFrame = 1 + 2 + 4;  // "[", "] ", "100%"
  // label 1:05 (~0:48 left) [####....] 42%
  std::string name = label;
  std::string time = TimeText(elapsed);
  std::string estimate = rest ? " (~" + TimeText(*rest) + " left)" : "";
  const auto prefix = [&] {
    std::string text = name;
    if (!time.empty()) text += (text.empty() ? "" : " ") + time + estimate;
    return text.empty() ? text : text + " ";
  };
  // With label "Pass", time 1:05 and 0:48 left, the prefix takes 23 columns, so 40 are needed. At
  // 39 the estimate goes, the prefix shrinks to 10 and the bar gets 39 - 10 - 7 = 22.
  for (std::string* part : {&estimate, &time, &name}) {
    if (prefix().size() + kFrame + kLeastBarWidth <= columns) break;
    part->clear();
  }
  const std::string head = prefix();
  const std::size_t room =
      columns > head.size() + kFrame ? columns - head.size() - kFrame : 0;
  // Up to 7 columns leave no room for a bar: the percentage stands alone from 4 on, and below that
  // the empty result tells Draw to skip.
  if (room == 0) return columns >= 4 ? percentText : "";
  const auto filled = static_cast<std::size_t>(
      done * static_cast<std::int64_t>(room) / expected);
  std::string bar(filled, '#');
  bar.resize(room, '.');
  return head + "[" + bar + "] " + percentText;
}

void ProgressBar::Draw(std::int64_t halfSteps) {
  const Clock::time_point now = Clock::now();
  // The rest of the pass at the pace so far, once there is a pace to go by.
  std::optional<Clock::duration> rest;
  const Clock::duration inPass = now - passStart_;
  // Zero steps would divide by zero. As an example, 40 of 100 steps in 10 s leave 10 * 60 / 40 =
  // 15 s.
  if (halfSteps > 0 && halfSteps < expected_ &&
      inPass >= std::chrono::seconds(1)) {
    rest = inPass * (expected_ - halfSteps) / halfSteps;
  }
  const std::size_t columns = Columns();
  std::string line =
      Line(label_, now - runStart_, rest, halfSteps, expected_, columns);
  if (line.empty()) return;  // no room at all
  // Back to the start of the line, and over all of the last bar: plain
  // text and spaces, which every terminal and the Windows console show the
  // same way.
  const std::size_t width = line.size();
  // Spaces cover the tail of a longer previous line, capped at the current columns in case the
  // terminal was narrowed. width_ then keeps the length without padding.
  if (line.size() < width_) line.resize(std::min(width_, columns), ' ');
  width_ = width;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::Clear() {
  const std::lock_guard<std::mutex> hold(mutex_);
  ClearLocked();
  held_ = true;
}

void ProgressBar::ClearLocked() {
  if (!shown_) return;
  const std::size_t width = std::min(width_, Columns());
  // The second carriage return leaves the cursor at the line's start, ready for whatever is
  // printed next.
  std::fprintf(out_, "\r%s\r", std::string(width, ' ').c_str());
  std::fflush(out_);
  shown_ = false;
  width_ = 0;
}

}  // namespace dorvane::cli
