/*
 * Makes writes to a closed pipe or past the file-size limit fail with an error instead of killing
 * the process, and can still end it by SIGPIPE.
 */
#include <signal.h>
#include <unistd.h>

#include "platform/write_signals.h"

namespace dorvane {

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void EndAsReaderGone() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGPIPE, &standard, nullptr);
  // While blocked, a raised SIGPIPE would only stay pending, so it is unblocked once the default
  // action is back.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  ::_exit(128 + SIGPIPE);  // should the signal not end the process
}

}  // namespace dorvane
