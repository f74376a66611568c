/*
 * Wraps the system's time sources as callables, read at each call.
 */
#include "commands/clock.h"

namespace dorvane {

CommandClock CommandClock::System() {
  // Filled by position: wallNow, then monotonicNow.
  return {[] { return std::time(nullptr); },
          [] { return std::chrono::steady_clock::now().time_since_epoch(); }};
}

}  // namespace dorvane
