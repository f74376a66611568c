// A second, deliberately plain reading of the record file, built on the C
// library's own number conversion: the file is cut into lines, and each of
// the first ten lines is one sscanf read that must take the whole line. The
// loader must come to the same table and the same decision on rewriting the
// file.
//
// Why lines and not ten "%d" reads over the whole file, as the program once
// read it: with a stream of reads, one line of text stops every later read,
// so a UTF-8 byte-order mark, a NUL byte, "0x10" or "1e3" on one line lost
// the values of every line after it at the next save. Each line being one
// entry, a damaged line loses only its own value. Files the program writes
// (ten "%d" lines) read exactly as before, and the two length rules keep
// their sense: a file that ends within its first nine lines is too short and
// is rewritten with what was read; nothing after the tenth line is read.
//
// "%lld" saturates a number beyond 64 bits (and so it falls outside the
// range of an entry) instead of wrapping around, as "%d" would beyond 32.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/record_file.h"

namespace dorvane::testing {

struct LineRecordLoad {
  RecordTable table;
  // Fewer than nine line ends: the file ends within its first nine lines.
  bool tooShort = false;
};

// The text of a record file that starts with a UTF-16 byte-order mark, one
// byte per 16-bit unit: the unit itself when it is ASCII, else 0xFF (as is
// an odd last byte), which no number holds. Other files are their bytes.
inline std::string RecordFileText(const std::string& bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return bytes;
  std::string text;
  for (std::size_t i = 2; i < bytes.size(); i += 2) {
    if (i + 1 == bytes.size()) {
      text += '\xFF';
      break;
    }
    const unsigned first = static_cast<unsigned char>(bytes[i]);
    const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned unit = little ? first | second << 8 : first << 8 | second;
    text += unit < 0x80 ? static_cast<char>(unit) : '\xFF';
  }
  return text;
}

// Reads the bytes of a record file.
inline LineRecordLoad LoadRecordLines(std::string bytes) {
  bytes = RecordFileText(bytes);
  LineRecordLoad load;
  load.table.fill(NoRecord);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  // Line ends: LF, CR LF, or a CR alone.
  std::vector<std::string> lines;
  std::string line;
  int lineEnds = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        ++i;
      }
      lines.push_back(line);
      line.clear();
      ++lineEnds;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);

  for (std::size_t i = 0; i < lines.size() && i < load.table.size(); ++i) {
    long long value = 0;
    int used = -1;
    // A NUL ends the C string early, so such a line is never taken whole.
    if (std::sscanf(lines[i].c_str(), "%lld %n", &value, &used) == 1 &&
        used == static_cast<int>(lines[i].size()) && value >= NoRecord &&
        value <= MaxRecordSeconds) {
      load.table[i] = static_cast<std::int32_t>(value);
    }
  }
  load.tooShort = lineEnds < static_cast<int>(load.table.size()) - 1;
  return load;
}

}  // namespace dorvane::testing
