// POSIX: terminals take UTF-8 bytes, and the arguments arrive as the user's
// bytes.
#include <cerrno>

#include "platform/console_text.h"

namespace dorvane {

bool WriteText(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
      std::fflush(stream) != 0) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace dorvane
