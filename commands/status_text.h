// The window's one-line status: the precise times of the selected digit
// count, from the run history.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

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

}  // namespace dorvane
