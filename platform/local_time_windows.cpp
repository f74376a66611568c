// Local time on Windows: localtime_s in place of POSIX's localtime_r (the
// arguments are the other way round, and it returns an error number).
// Windows' C library reads the zone from TZ when it is set (for example
// "JST-9"), otherwise from the system's settings.
#include <ctime>

#include "platform/local_time.h"

namespace dorvane {

bool ToLocalTime(std::time_t t, std::tm& local) {
  _tzset();
  return localtime_s(&local, &t) == 0;
}

}  // namespace dorvane
