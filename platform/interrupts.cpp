/*
 * Holds the first request's signal number in one process-wide atomic, never reset here, and turns
 * it into a stop request by polling.
 */
#include "platform/interrupts.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

namespace dorvane {

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

bool NoteInterrupt(int signal) {
  int none = 0;
  // Swaps only from 0: with 2 stored, a later 15 returns false and 2 stays.
  return received.compare_exchange_strong(none, signal);
}

int InterruptSignal() { return received.load(); }

InterruptStop::InterruptStop() {
  try {
    // The jthread's destructor stops and joins this loop before source_, declared earlier, is
    // destroyed.
    watcher_ = std::jthread([this](const std::stop_token& ended) {
      while (!ended.stop_requested()) {
        if (InterruptSignal() != 0) {
          source_.request_stop();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  } catch (const std::system_error& error) {
    throw std::runtime_error("cannot start a thread to watch for Ctrl-C: " +
                             error.code().message());
  }
}

}  // namespace dorvane
