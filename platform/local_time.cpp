#include "platform/local_time.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace dorvane {

namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar
// (month 1..12), after Howard Hinnant's days_from_civil.
long long DaysFromCivil(long long year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  const long long dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The day of the proleptic Gregorian calendar that is the given number of
// days from 1970-01-01, the inverse of DaysFromCivil.
void CivilFromDays(long long days, long long& year, int& month, int& day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long dayOfEra = days - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month =
      static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Whether an offset from UTC can be written as ISO 8601's "+hh:mm": whole
// minutes, less than a day. A TZ setting the C library half understands
// ("XXX+99:99") gives others.
bool IsWritableOffset(long offset) {
  constexpr long kLargest = 23 * 3600 + 59 * 60;
  return offset % 60 == 0 && offset >= -kLargest && offset <= kLargest;
}

// The local fields of t; throws std::out_of_range when t has none.
std::tm LocalFields(std::time_t t) {
  std::tm local{};
  if (!ToLocalTime(t, local)) {
    throw std::out_of_range("no local time for clock reading " +
                            std::to_string(static_cast<long long>(t)));
  }
  return local;
}

// How far the local fields are ahead of UTC at t, in seconds.
long OffsetOf(std::time_t t, const std::tm& local) {
  // The local fields read as if they were UTC, less the reading itself.
  const long long days =
      DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday);
  const long long asUtc = days * 86400 + local.tm_hour * 3600LL +
                          local.tm_min * 60LL + local.tm_sec;
  return static_cast<long>(asUtc - static_cast<long long>(t));
}

}  // namespace

std::string IsoLocalTimeText(std::time_t t) {
  // Not strftime's %z: Windows' C library gives the zone's name there.
  const std::tm local = LocalFields(t);
  const long offset = OffsetOf(t, local);
  char text[64];
  if (!IsWritableOffset(offset)) {
    // The zone is unusable: the reading in UTC, which is never wrong.
    const long long seconds = static_cast<long long>(t);
    const long long days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const long long second = seconds - days * 86400;
    long long year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02lld:%02lld:%02lldZ",
                  year, month, day, second / 3600, second / 60 % 60,
                  second % 60);
    return text;
  }
  const long magnitude = offset < 0 ? -offset : offset;
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  return text;
}

}  // namespace dorvane
