/*
 * Holds the first stop request in one atomic shared with signal handlers.
 */
#include "platform/interrupts.h"

#include <atomic>

namespace dorvane {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

bool NoteInterrupt(int signal) {
  int none = 0;
  // Succeeds only from 0, so later signals change nothing.
  return received.compare_exchange_strong(none, signal);
}

int InterruptSignal() { return received.load(); }

}  // namespace dorvane
