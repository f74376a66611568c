// The program's files as tests expect them, built the plain way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/record_file.h"

namespace dorvane::testing {

// The record file of a table: one "%d" line with CR LF per entry.
inline std::string RecordLines(const RecordTable& entries) {
  std::string text;
  for (const std::int32_t entry : entries) {
    text += std::to_string(entry) + "\r\n";
  }
  return text;
}

// The record file without any record: ten lines "-1".
inline std::string TenNoRecordLines() {
  RecordTable none;
  none.fill(NoRecord);
  return RecordLines(none);
}

// pi.dat for "3.", the decimals and "e0": "3.", an empty line, then lines
// of ten groups of ten decimals separated by spaces, an empty line after
// every tenth line; then what is left of the decimals: its whole groups,
// each followed by a space as no line is finished, and its last short
// group; and one more line end at the end.
inline std::string PlainResultLayout(const std::string& decimals) {
  std::string out = "3.\r\n\r\n";
  const std::size_t lineCount = decimals.size() / 100;
  for (std::size_t line = 0; line < lineCount; ++line) {
    for (std::size_t group = 0; group < 10; ++group) {
      if (group > 0) out += ' ';
      out += decimals.substr(line * 100 + group * 10, 10);
    }
    out += "\r\n";
    if ((line + 1) % 10 == 0) out += "\r\n";
  }
  const std::string rest = decimals.substr(lineCount * 100);
  for (std::size_t group = 0; group < rest.size() / 10; ++group) {
    out += rest.substr(group * 10, 10) + " ";
  }
  out += rest.substr(rest.size() / 10 * 10);
  return out + "\r\n";
}

}  // namespace dorvane::testing
