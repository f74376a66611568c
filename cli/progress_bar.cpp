#include "cli/progress_bar.h"

#include <algorithm>

namespace dorvane::cli {

namespace {

constexpr int kBarWidth = 40;

}  // namespace

void ProgressBar::StartRun() { runStart_ = Clock::now(); }

void ProgressBar::StartPass(std::string label, std::int64_t expectedHalfSteps) {
  label_ = std::move(label);
  expected_ = std::max<std::int64_t>(1, expectedHalfSteps);
  lastDrawn_ = {};
  Update(0);
}

void ProgressBar::Update(std::int64_t halfSteps) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  if (now - runStart_ < kShowAfter || now - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = now;
  Draw(halfSteps);
}

void ProgressBar::Draw(std::int64_t halfSteps) {
  // The estimate of a pass's half-steps may fall a little short.
  const std::int64_t done = std::min(halfSteps, expected_);
  const int filled = static_cast<int>(done * kBarWidth / expected_);
  const int percent = static_cast<int>(done * 100 / expected_);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  // Carriage return, the bar, then erase the rest of the line.
  std::fprintf(out_, "\r%s [%s] %3d%%\x1b[K", label_.c_str(), bar.c_str(),
               percent);
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace dorvane::cli
