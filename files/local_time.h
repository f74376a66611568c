// A wall-clock reading as ISO 8601 local time with its offset from UTC.
#pragma once

#include <ctime>
#include <string>

namespace dorvane {

// t in local time (TZ read afresh) as "YYYY-MM-DDThh:mm:ss+hh:mm", the
// offset in the extended form; UTC reads "+00:00". Throws
// std::out_of_range when t has no local time.
std::string IsoLocalTimeText(std::time_t t);

}  // namespace dorvane
