/*
 * Switches TZ for the length of a scope and makes the C library read it again after each change.
 */
#include "tests/support/environment.h"

#include <cstdlib>

namespace dorvane::testing {

// Implemented beside SetEnvironment, per platform.
void ReadTimeZoneAgain();

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  // Copied before TZ changes, as the pointer from getenv may not outlive that. An unset TZ leaves
  // old_ empty, so the destructor removes the variable.
  if (const char* old = std::getenv("TZ")) old_ = old;
  SetEnvironment("TZ", zone);
  ReadTimeZoneAgain();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_) {
    SetEnvironment("TZ", *old_);
  } else {
    UnsetEnvironment("TZ");
  }
  ReadTimeZoneAgain();
}

}  // namespace dorvane::testing
