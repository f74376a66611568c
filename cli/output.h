// Where dorvane-cli's text goes: standard output, whose first failure is
// kept, and one-line messages on standard error.
#pragma once

#include <cerrno>
#include <string_view>

namespace dorvane::cli {

// Standard output, with its first failure kept: a run whose output cannot be
// written (a full disk, a closed pipe) still completes its files. Then a
// full disk is reported and exits with 1; a pipe whose reader has gone (as
// `dorvane-cli 10000 | head -2` leaves it) ends the program quietly by
// SIGPIPE, as a program that does not catch the signal ends (EndAsReaderGone).
class Output {
 public:
  // Writes text and flushes it, so that a failure is seen with its reason.
  void Write(std::string_view text);
  // 0 when everything written reached its destination; else reports the
  // failure on standard error (but for a reader gone) and returns 1.
  int Finish();
  // The reader of the pipe went away before everything was written.
  bool readerGone() const { return error_ == EPIPE; }

 private:
  int error_ = 0;
};

// The program's standard output.
Output& StandardOutput();

// Writes text as it is to standard error.
void WriteError(std::string_view text);

// "dorvane-cli: " and the text on standard error, one line for each line
// of text.
void PrintError(std::string_view text);

}  // namespace dorvane::cli
