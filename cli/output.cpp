/*
 * Standard output goes through one object that keeps its first error number; later writes then do
 * nothing, and Finish turns what was kept into the exit code.
 */
#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console_text.h"

namespace dorvane::cli {

void Output::Write(std::string_view text) {
  if (error_ != 0) return;
  // Zero in error_ means no failure, so a failed write that left errno at 0 is recorded as EIO.
  if (!WriteText(stdout, text)) error_ = errno != 0 ? errno : EIO;
}

int Output::Finish() {
  if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno;
  if (std::ferror(stdout) && error_ == 0) error_ = EIO;
  if (error_ == 0) return 0;
  if (readerGone()) return 1;
  PrintError(std::string("standard output: ") + std::strerror(error_));
  return 1;
}

Output& StandardOutput() {
  static Output output;
  return output;
}

void PrintError(std::string_view text) {
  std::string lines;
  do {
    const std::size_t end = std::min(text.find('\n'), text.size());
    lines += "dorvane-cli: ";
    lines += text.substr(0, end);
    lines += '\n';
    // The min stops at the end when the last line has no newline; "a\n" gives one line, and so
    // does empty text.
    text.remove_prefix(std::min(end + 1, text.size()));
  } while (!text.empty());
  WriteError(lines);
}

void WriteError(std::string_view text) { WriteText(stderr, text); }

}  // namespace dorvane::cli
