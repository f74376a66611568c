/*
 * Changes the process environment with the POSIX calls and has tzset pick up a new TZ.
 */
#include <cstdlib>
#include <ctime>

#include "tests/support/environment.h"

namespace dorvane::testing {

void SetEnvironment(const std::string& name, const std::string& value) {
  // The 1 makes setenv replace an existing value.
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironment(const std::string& name) { unsetenv(name.c_str()); }

void ReadTimeZoneAgain() { tzset(); }

}  // namespace dorvane::testing
