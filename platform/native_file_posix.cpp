// The file calls of native_file.h on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_file.h"

namespace dorvane {

int WriteAll(NativeFile file, std::string_view bytes) {
  const int fd = static_cast<int>(file);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress and no reason given
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int CloseNativeFile(NativeFile file) noexcept {
  return ::close(static_cast<int>(file)) == 0 ? 0 : errno;
}

}  // namespace dorvane
