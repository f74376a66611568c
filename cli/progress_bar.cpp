#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
  // Back to the start of the line, and over all of the last bar: plain
  // text and spaces, which every terminal and the Windows console show the
  // same way.
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  std::string line = label_ + " [" + bar + "] " + percentText;
  const std::size_t width = line.size();
  if (line.size() < width_) line.resize(width_, ' ');
  width_ = width;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
  shown_ = true;
}

void ProgressBar::Clear() {
  if (!shown_) return;
  std::fprintf(out_, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(out_);
  shown_ = false;
  width_ = 0;
}

}  // namespace dorvane::cli
