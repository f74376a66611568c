/*
 * Writes and flushes in one call, so that a failed flush also counts as a failed write.
 */
#include "platform/console_text.h"

#include <cerrno>

namespace dorvane {

bool WriteBytes(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() ||
      std::fflush(stream) != 0) {
    // Keeps the promise of a set errno when the C library gave no reason.
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace dorvane
