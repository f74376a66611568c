// The local time of a wall-clock reading. The platform's calendar gives the
// fields (local_time_posix.cpp, local_time_windows.cpp); the offset from UTC
// and the ISO 8601 text are worked out from them the same way everywhere.
#pragma once

#include <ctime>
#include <string>

namespace dorvane {

// The reading t in the local time zone, the zone's setting (TZ) read afresh
// on each call. Returns false when t has no local time (beyond the range of
// the platform's calendar).
bool ToLocalTime(std::time_t t, std::tm& local);

// t in local time (TZ read afresh) as "YYYY-MM-DDThh:mm:ss+hh:mm", the
// offset from UTC (worked out from the local fields, so the same on every
// platform) in the extended form; UTC reads "+00:00". A zone whose offset
// that form cannot hold (not whole minutes, or a day or more: a TZ the C
// library half understands) is not used: t is then written in UTC as
// "YYYY-MM-DDThh:mm:ssZ". Throws std::out_of_range when t has no local time.
std::string IsoLocalTimeText(std::time_t t);

}  // namespace dorvane
