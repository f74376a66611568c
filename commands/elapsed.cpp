/*
 * Splits whole seconds into hours, minutes and seconds and renders them in columns: 3725 gives 1,
 * 2 and 5, shown as "   1時間 02分 05秒".
 */
#include "commands/elapsed.h"

#include <cstdio>

#include "files/text.h"

namespace dorvane {

ElapsedTime SplitElapsed(std::int32_t totalSeconds) {
  const std::int32_t withinHour = totalSeconds % 3600;
  return {totalSeconds, totalSeconds / 3600, withinHour / 60, withinHour % 60};
}

std::string HoursMinutesSecondsText(const ElapsedTime& time) {
  char hours[16];
  std::snprintf(hours, sizeof hours, "%4d", static_cast<int>(time.hours));
  return std::string(hours) + "時間 " + TwoDigitText(time.minutes) + "分 " +
         TwoDigitText(time.seconds) + "秒";
}

}  // namespace dorvane
