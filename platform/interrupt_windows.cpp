// Windows: a console control handler, which the system calls on a thread
// of its own. It takes the first Ctrl-C or Ctrl-Break and leaves a second
// one to the default handler, which ends the process.
#include <windows.h>

#include "platform/interrupt.h"

namespace dorvane {

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  return interrupted.exchange(true) ? FALSE : TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  interrupted = false;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptWatch::~InterruptWatch() { SetConsoleCtrlHandler(OnControl, FALSE); }

const std::atomic<bool>& InterruptWatch::Flag() const { return interrupted; }

}  // namespace dorvane
