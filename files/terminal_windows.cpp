/*
 * Asks the Windows C runtime whether a stream is a terminal.
 */
#include <io.h>

#include "files/terminal.h"

namespace dorvane {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace dorvane
