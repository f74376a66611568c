// Turns a finished sum into its decimal text: the leading digit, ".", the
// remaining digits, "e" and the exponent, NUL-terminated.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/machin/fixed_decimal.h"
#include "engine/machin/series.h"

namespace dorvane {

// Size of the text buffer the compute command hands to RenderDecimal:
// digitsPerWord times the sum's last word index, plus 32 (digitCount + 40
// for a multiple of four).
constexpr std::int32_t ResultTextBufferSize(std::int32_t digitCount) {
  return kDigitsPerWord * SeriesLastIndex(digitCount) + 32;
}

// Renders words 0 .. wordCount - 1 of number (each 0..9999 for four digits a
// word) into text, from its first byte. text must hold at least
// digitsPerWord * wordCount + 4 bytes. For pi with digitCount / 4 + 1 words
// the text is "3.", digitCount decimals and "e0".
void RenderDecimal(std::int32_t wordCount, std::int32_t digitsPerWord,
                   ConstFixedDecimal number, char* text);

// The text of pi from the sum after both passes for digitCount decimals,
// any count: RenderDecimal of the integer word and the PrintedWords words,
// four digits a word, then "e" and the exponent moved forward over the
// decimals of the last word that lie beyond digitCount when it is not a
// multiple of four; in a buffer of ResultTextBufferSize(digitCount) bytes
// taken from the heap, which the caller then owns. For pi the text is "3.",
// the first digitCount decimals and "e0".
std::unique_ptr<char[]> RenderPi(const SeriesArrays& arrays,
                                 std::int32_t digitCount);

}  // namespace dorvane
