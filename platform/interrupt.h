// Ctrl-C as a request to stop rather than the end of the process, for a
// long run that has something to say when it is stopped (the stress test's
// summary). While an InterruptWatch lives, the first Ctrl-C sets its flag
// and the program goes on; a second one ends the process as Ctrl-C always
// does.
#pragma once

#include <atomic>

namespace dorvane {

class InterruptWatch {
 public:
  // Takes over Ctrl-C (SIGINT on POSIX; CTRL_C_EVENT and CTRL_BREAK_EVENT
  // on Windows). One watch at a time.
  InterruptWatch();
  // Gives Ctrl-C back to what handled it before.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Set by the first Ctrl-C; a handler may set it at any moment.
  const std::atomic<bool>& Flag() const;
};

}  // namespace dorvane
