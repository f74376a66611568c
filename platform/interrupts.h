// A request to stop from outside (Ctrl-C, a terminal that closes, kill's
// SIGTERM; on Windows the console's Ctrl-C, Ctrl-Break, close, logoff and
// shutdown) as a flag the program looks at, not as an instant death: the
// terminal front end finishes or abandons what it does safely, prints what
// was finished and exits with 128 + the signal's number. A second request
// while the first is being handled ends the process at once, as it would
// have ended without these handlers. One file per platform installs the
// handlers; interrupts.cpp keeps the flag.
#pragma once

#include <string_view>

namespace dorvane {

// Installs the handlers; called once at start-up.
void CatchInterrupts();

// 0 while no request has come; else the number of the first one's signal:
// 2 (SIGINT: Ctrl-C, Ctrl-Break), 15 (SIGTERM) or 1 (SIGHUP: the terminal
// or console closed, logoff, shutdown). Safe to call from any thread.
int InterruptSignal();

// Notes a request with its signal's number, as the handlers do; false when
// one was noted before (a second request). Safe in a signal handler.
bool NoteInterrupt(int signal);

// What the request was, for a message: "SIGINT", "SIGTERM", "SIGHUP".
std::string_view InterruptName(int signal);

}  // namespace dorvane
