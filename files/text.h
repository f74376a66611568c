// Text helpers shared by the program's files and time lines: the date of a
// wall-clock reading, two-digit minutes and seconds, and the conversion of
// the program's fixed texts to Shift-JIS for the run log.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dorvane {

// Every line the program writes to a file ends in these two bytes, on every
// platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// What a UTF-8 editor may put at the start of a text file; the readers of
// the program's files skip it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True for the bytes '0' .. '9'.
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The number that text spells in plain decimal digits ("0", "00042",
// "1000"): nothing when text is empty, holds any other byte (a sign, a
// space, a decimal point) or spells a value beyond T.
template <std::integral T>
std::optional<T> ParseDecimal(std::string_view text) {
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The reading t in local time (the TZ setting is read afresh on each call),
// as "Www Mmm DD hh:mm:ss YYYY\n": English three-letter weekday and month
// whatever the locale, the day of the month zero-padded to two digits, the
// year in at least four digits. 24 characters and the newline for years
// 1000..9999. Throws std::out_of_range when t has no local time (a year
// beyond the range of the C library's calendar).
std::string DateText(std::time_t t);

// A minutes or seconds value as two digits: 0..9 gain a leading "0" ("05"),
// 10..59 stay as they are ("59"). Outside 0..59 the text stays readable:
// values of 60 and above are written in full ("60", "123"), and a negative
// value is "-" followed by its magnitude in at least two digits ("-05",
// "-61").
std::string TwoDigitText(std::int32_t value);

// One character that ToShiftJis knows beyond ASCII and its two bytes in
// Shift-JIS (Windows code page 932).
struct ShiftJisCharacter {
  char32_t codePoint;
  unsigned char lead;
  unsigned char trail;
};

// Every character beyond ASCII that ToShiftJis converts: those of the
// program's fixed texts (the run log, the window's lines and labels, the
// message boxes), ordered by code point.
std::span<const ShiftJisCharacter> ShiftJisCharacters();

// Converts UTF-8 text to Shift-JIS bytes. ASCII passes through unchanged;
// every other character must be one of ShiftJisCharacters(). Throws
// std::invalid_argument for malformed UTF-8 and for a character it cannot
// map, naming its code point.
std::string ToShiftJis(std::string_view utf8);

}  // namespace dorvane
