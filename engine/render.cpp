// The text is built in place in one pass. The integer word is first written
// as digitsPerWord digits at text[1..D]; its leftmost non-zero digit then
// moves to text[0], "." follows, and the digits behind it move left. Every
// fractional word gives exactly D digits with leading zeros.
#include "engine/render.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace dorvane {

void RenderDecimal(std::int32_t wordCount, std::int32_t digitsPerWord,
                   ConstFixedDecimal number, char* text) {
  const std::int32_t d = digitsPerWord;

  Word v = number[0];
  std::int32_t leading = d;
  for (std::int32_t n = d; n >= 1; --n) {
    text[n] = static_cast<char>('0' + v % 10);
    if (text[n] != '0') leading = n;
    v /= 10;
  }

  text[0] = text[leading];
  text[1] = '.';
  for (std::int32_t n = 0; n < d - leading; ++n) {
    text[2 + n] = text[leading + 1 + n];
  }

  std::int32_t at = d - leading + 2;
  for (std::int32_t i = 1; i < wordCount; ++i) {
    v = number[i];
    for (std::int32_t m = d - 1; m >= 0; --m) {
      text[at + m] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    at += d;
  }

  text[at++] = 'e';
  // The exponent is formatted aside first: the caller's buffer may end right
  // after its NUL, so no pointer past that may be formed.
  char exponent[12];
  const char* end =
      std::to_chars(exponent, exponent + sizeof exponent, d - leading).ptr;
  for (const char* c = exponent; c != end; ++c) text[at++] = *c;
  text[at] = '\0';
}

std::unique_ptr<char[]> RenderPi(const SeriesArrays& arrays,
                                 std::int32_t digitCount) {
  auto text = std::make_unique_for_overwrite<char[]>(
      static_cast<std::size_t>(ResultTextBufferSize(digitCount)));
  const std::int32_t words = PrintedWords(digitCount);
  RenderDecimal(words + 1, kDigitsPerWord, arrays.sum, text.get());
  const std::int32_t beyond = words * kDigitsPerWord - digitCount;
  if (beyond > 0) {
    // "e", the exponent and the NUL move left over the decimals of the last
    // word that lie beyond the count.
    char* const marker = std::strrchr(text.get(), 'e');
    std::memmove(marker - beyond, marker, std::strlen(marker) + 1);
  }
  return text;
}

}  // namespace dorvane
