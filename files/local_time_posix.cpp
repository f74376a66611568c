// POSIX: localtime_r gives the fields and the offset (tm_gmtoff).
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "files/local_time.h"

namespace dorvane {

// POSIX does not require localtime_r to read TZ itself, hence the tzset call first.
std::string IsoLocalTimeText(std::time_t t) {
  ::tzset();
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) {
    throw std::out_of_range("no local time for " + std::to_string(t));
  }
  const long offsetMinutes = local.tm_gmtoff / 60;
  // The sign is printed apart, so hours and minutes come from the magnitude: -12600 seconds give
  // -210 minutes, then '-', 03 and 30.
  const long magnitude = std::labs(offsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec,
                offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace dorvane
