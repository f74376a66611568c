#include "platform/interrupts.h"

#include <atomic>
#include <chrono>

namespace dorvane {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

bool NoteInterrupt(int signal) {
  int none = 0;
  return received.compare_exchange_strong(none, signal);
}

int InterruptSignal() { return received.load(); }

InterruptStop::InterruptStop()
    : watcher_([this](const std::stop_token& ended) {
        while (!ended.stop_requested()) {
          if (InterruptSignal() != 0) {
            source_.request_stop();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }) {}

}  // namespace dorvane
