// Local time on POSIX systems.
#include <ctime>

#include "platform/local_time.h"

namespace dorvane {

bool ToLocalTime(std::time_t t, std::tm& local) {
  // localtime_r need not read TZ again; ctime and localtime do.
  tzset();
  return localtime_r(&t, &local) != nullptr;
}

}  // namespace dorvane
