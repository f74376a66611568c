/*
 * Hands the view to write(2) until nothing is left, dropping what each call accepted; an empty
 * view returns 0 without any call.
 */
#include "files/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace dorvane {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress and no reason given
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace dorvane
