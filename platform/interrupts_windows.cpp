// Windows: a console control handler. Ctrl-C and Ctrl-Break count as SIGINT;
// the console's close, logoff and shutdown as SIGHUP. The handler runs on a
// thread of its own; for the last three Windows ends the process once it
// returns, so it waits there while the program finishes (Windows allows a
// few seconds).
#include <windows.h>

#include "platform/interrupts.h"

namespace dorvane {

namespace {

constexpr int kSigHup = 1;
constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;

BOOL WINAPI OnControl(DWORD type) {
  const bool closing = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT ||
                       type == CTRL_SHUTDOWN_EVENT;
  if (!closing && type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  if (!NoteInterrupt(closing ? kSigHup : kSigInt)) {
    return FALSE;  // a second request: the default handler ends the process
  }
  if (closing) Sleep(INFINITE);  // the program's exit ends this thread
  return TRUE;
}

}  // namespace

void CatchInterrupts() { SetConsoleCtrlHandler(OnControl, TRUE); }

std::string_view InterruptName(int signal) {
  switch (signal) {
    case kSigInt:
      return "Ctrl-C";
    case kSigHup:
      return "the console closing";
    case kSigTerm:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace dorvane
