// The window's one-line status: the precise times of the selected digit
// count, from the run history.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/time_statistics.h"
#include "files/run_history.h"

namespace dorvane {

// A time in Japanese with at least four significant digits from a
// millisecond on: "0.812 ミリ秒", "1.512 ミリ秒", "111.4 ミリ秒", "12.345 秒".
std::string JapaneseDurationText(std::chrono::microseconds time);

// For the drop-down's selected index: the latest computation's total and
// first pass, the precise best, the kernel and whether the result was right.
// Empty when no digit count is selected; says so when the history has no
// line for it.
std::string SelectionStatusText(std::int32_t sizeIndex,
                                const RunHistory& history);
std::string SelectionStatusText(std::int32_t sizeIndex,
                                const DigitCountDigest& digest);

// The same from the history file in the current directory (through its
// digest); a file that cannot be read is named in the text.
std::string SelectionStatusText(std::int32_t sizeIndex);

// The status line in every form it may take, longest first: the whole text
// (SelectionStatusText), then one less important part left out after the
// other: the kernel, the first pass, the best time, the digit count, the
// latest time. The verdict (検証済み, 結果に誤り), the one lasting sign of
// a wrong result, is in every form. None when no digit count is selected.
std::vector<std::string> SelectionStatusForms(std::int32_t sizeIndex,
                                              const DigitCountDigest& digest);
// The same from the history file in the current directory.
std::vector<std::string> SelectionStatusForms(std::int32_t sizeIndex);

// The width in pixels that a text takes where it is shown.
using TextWidthFunction = std::function<int(std::string_view text)>;

// The first (longest) of forms that textWidth finds at most width pixels
// wide; the last, shortest one when none fits. Empty when there are none.
std::string FitStatusText(std::span<const std::string> forms, int width,
                          const TextWidthFunction& textWidth);

}  // namespace dorvane
