// A row of the tables that check a text made of an instant in a time zone.
#pragma once

#include <ctime>
#include <ostream>

namespace dorvane::testing {

struct ZonedTimeCase {
  const char* name;
  const char* zone;  // TZ, as ScopedTimeZone takes it
  std::time_t t;
  const char* expected;
};

inline std::ostream& operator<<(std::ostream& out, const ZonedTimeCase& c) {
  return out << c.name;
}

}  // namespace dorvane::testing
