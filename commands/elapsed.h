// Elapsed times in whole seconds and the way the window shows them.
#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

// A number of whole seconds split with truncating division.
struct ElapsedTime {
  std::int32_t total;
  std::int32_t hours;
  std::int32_t minutes;
  std::int32_t seconds;
};

ElapsedTime SplitElapsed(std::int32_t totalSeconds);

// "%4d時間 %s分 %s秒": hours right-aligned in four columns, minutes and
// seconds as two digits each.
std::string HoursMinutesSecondsText(const ElapsedTime& time);

}  // namespace dorvane
