/*
 * Installs SIG_IGN for the whole process; programs it later starts through exec inherit that.
 */
#include <signal.h>

#include "platform/write_signals.h"

namespace dorvane {

void IgnoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dorvane
