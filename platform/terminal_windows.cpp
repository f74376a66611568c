#include <io.h>

#include "platform/terminal.h"

namespace dorvane {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace dorvane
