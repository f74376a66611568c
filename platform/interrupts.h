// A request to stop from outside (Ctrl-C, a terminal that closes, kill's
// SIGTERM; on Windows the console's Ctrl-C, Ctrl-Break, close, logoff and
// shutdown) as a flag the program looks at, not as an instant death: the
// terminal front end finishes or abandons what it does safely, prints what
// was finished and exits with 128 + the signal's number. A second request
// while the first is being handled ends the process at once, as it would
// have ended without these handlers. One file per platform installs the
// handlers; interrupts.cpp keeps the flag.
#pragma once

#include <stop_token>
#include <string_view>
#include <thread>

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

// A stop token for a computation that a request from outside stops: while
// the object lives, a thread of its own looks at the flag every 20 ms and,
// once a request has come, asks the token to stop (a signal handler itself
// cannot). Throws std::runtime_error, saying so, when that thread cannot
// be started.
class InterruptStop {
 public:
  InterruptStop();
  std::stop_token token() const { return source_.get_token(); }

 private:
  std::stop_source source_;
  std::jthread watcher_;  // reads the flag, writes source_'s request only
};

}  // namespace dorvane
