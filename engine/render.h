// Turns a finished sum into its decimal text: the leading digit, ".", the
// remaining digits, "e" and the exponent, NUL-terminated.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/fixed_decimal.h"
#include "engine/series.h"

namespace dorvane {

// Size of the text buffer the compute command hands to RenderDecimal:
// digitsPerWord times the sum's last word index, plus 32.
constexpr std::int32_t ResultTextBufferSize(std::int32_t digitCount) {
  return digitCount + 40;
}

// Renders words 0 .. wordCount - 1 of number (each 0..9999 for four digits a
// word) into text, from its first byte. text must hold at least
// digitsPerWord * wordCount + 4 bytes. For pi with digitCount / 4 + 1 words
// the text is "3.", digitCount decimals and "e0".
void RenderDecimal(std::int32_t wordCount, std::int32_t digitsPerWord,
                   ConstFixedDecimal number, char* text);

// The text of pi from the sum after both passes for digitCount decimals:
// RenderDecimal of digitCount / 4 + 1 words, four digits a word, into a
// buffer of ResultTextBufferSize(digitCount) bytes taken from the heap,
// which the caller then owns.
std::unique_ptr<char[]> RenderPi(const SeriesArrays& arrays,
                                 std::int32_t digitCount);

}  // namespace dorvane
