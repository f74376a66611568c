/*
 * Asks POSIX isatty about the stream's descriptor; an error reads as false.
 */
#include <unistd.h>

#include "cli/terminal.h"

namespace dorvane::cli {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace dorvane::cli
