// POSIX: a SIGINT handler that sets a lock-free flag, the one thing a
// handler may safely do, and on a second SIGINT restores the default action
// and raises it again, so that the process ends as killed by SIGINT (a
// shell's status 130).
#include <signal.h>

#include "platform/interrupt.h"

namespace dorvane {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction previous {};

extern "C" void OnInterrupt(int) {
  if (interrupted.exchange(true)) {
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
  }
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupted = false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Reads and waits go on after the handler.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previous);
}

InterruptWatch::~InterruptWatch() { ::sigaction(SIGINT, &previous, nullptr); }

const std::atomic<bool>& InterruptWatch::Flag() const { return interrupted; }

}  // namespace dorvane
