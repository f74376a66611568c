// POSIX: SIGINT, SIGTERM and SIGHUP set a flag. SA_RESTART keeps the
// system calls of a save going (a read or write is restarted, never failed
// with EINTR), so a save under way finishes whole.
#include <signal.h>

#include "platform/interrupts.h"

namespace dorvane {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int signal) {
  if (!NoteInterrupt(signal)) {
    // A second request: the default action, as if nobody had asked.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction old {};
    // A shell starts background jobs with SIGINT ignored: keep it so.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal, &action, nullptr);
  }
}

std::string_view InterruptName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace dorvane
