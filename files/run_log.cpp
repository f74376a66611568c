/*
 * Builds one Shift-JIS log line from a run's digit count, duration and start date, and appends it
 * to the log. AppendRunLog has RunLogLine finish the line before the file is touched, so a date
 * that cannot be converted leaves the log as it was.
 */
#include "files/run_log.h"

#include <cstdio>
#include <string_view>

#include "files/file_names.h"
#include "files/text.h"
#include "platform/append_line.h"

namespace dorvane {

namespace {

// The format must take exactly one int.
std::string Formatted(const char* format, std::int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// " 0%d" below 10, " %2d" otherwise, then unit.
std::string MinuteOrSecond(std::int32_t value, std::string_view unit) {
  return Formatted(value < 10 ? " 0%d" : " %2d", value) + ToShiftJis(unit);
}

}  // namespace

std::string RunLogLine(std::int32_t digitCount, std::int32_t hours,
                       std::int32_t minutes, std::int32_t seconds,
                       std::time_t startDate) {
  std::string date = DateText(startDate);
  // DateText ends in a newline, which would break the line before its own CR LF.
  if (!date.empty() && date.back() == '\n') date.pop_back();
  // ToShiftJis throws for characters outside its table, so new wording here may need new entries
  // there.
  std::string line = Formatted("%8d", digitCount) + ToShiftJis("桁を");
  line += Formatted("%2d", hours) + ToShiftJis("時間");
  line += MinuteOrSecond(minutes, "分");
  line += MinuteOrSecond(seconds, "秒");
  line += ToShiftJis("で計算しました。日時 ");
  line += date;
  line += kLineEnd;
  return line;
}

void AppendRunLog(std::int32_t digitCount, std::int32_t hours,
                  std::int32_t minutes, std::int32_t seconds,
                  std::time_t startDate) {
  AppendWholeLine(kLogFileName,
                  RunLogLine(digitCount, hours, minutes, seconds, startDate));
}

}  // namespace dorvane
