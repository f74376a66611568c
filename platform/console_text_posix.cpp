// POSIX: terminals take UTF-8 bytes, and the arguments arrive as the user's
// bytes.
#include "platform/console_text.h"

namespace dorvane {

bool WriteText(std::FILE* stream, std::string_view text) {
  return WriteBytes(stream, text);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace dorvane
