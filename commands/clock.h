// The two clocks of a computation: the wall clock gives the start date that
// is shown and logged; the monotonic clock measures elapsed times, so a wall
// clock set back during a run cannot make a time negative.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace dorvane {

struct CommandClock {
  std::function<std::time_t()> wallNow;
  std::function<std::chrono::steady_clock::duration()> monotonicNow;

  // The system's clocks: time() and std::chrono::steady_clock.
  static CommandClock System();
};

}  // namespace dorvane
