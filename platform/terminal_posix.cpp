#include <unistd.h>

#include "platform/terminal.h"

namespace dorvane {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

}  // namespace dorvane
