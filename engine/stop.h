// A request to stop a computation: every long stage of both methods and of
// their checks looks at one std::stop_token between steps, and when a stop
// has been asked for it throws Stopped, which unwinds to the front end with
// nothing written. A default-constructed token never asks.
#pragma once

#include <exception>
#include <stop_token>

namespace dorvane {

class Stopped : public std::exception {
 public:
  const char* what() const noexcept override { return "stop requested"; }
};

// Throws Stopped when stop has been asked for.
inline void ThrowIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw Stopped();
}

}  // namespace dorvane
