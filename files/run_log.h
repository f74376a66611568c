// The run log "pi.log": one Shift-JIS line per finished computation.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace dorvane {

// The bytes of one log line, CR LF included, for example (shown in UTF-8):
// "   50000桁を 1時間 06分 40秒で計算しました。日時 Sat Jun 19 14:21:01 1999"
// The digit count stands right-aligned in eight characters and the hours in
// two; minutes and seconds below 10 are written as "0" and the value (so -5
// gives "0-5"), others right-aligned in two characters. The date is the
// DateText of startDate without its newline. 75 bytes for hours 0..99,
// minutes and seconds 0..59 and digit counts of up to eight digits. Throws
// std::out_of_range when startDate has no local time (see DateText).
std::string RunLogLine(std::int32_t digitCount, std::int32_t hours,
                       std::int32_t minutes, std::int32_t seconds,
                       std::time_t startDate);

// Appends RunLogLine(...) to "pi.log" in the current directory, creating
// the file when it is missing, as AppendWholeLine does: the line lands whole
// or not at all, and earlier content is never rewritten. Throws FileError
// naming "pi.log" when the line could not be added.
void AppendRunLog(std::int32_t digitCount, std::int32_t hours,
                  std::int32_t minutes, std::int32_t seconds,
                  std::time_t startDate);

}  // namespace dorvane
