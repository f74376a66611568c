// POSIX: write(2) on descriptor 2, restarted after a signal and continued
// after a partial write; _exit(2); pause(2) until then.
#include <unistd.h>

#include <cerrno>

#include "platform/out_of_memory_end.h"

namespace dorvane {

void WriteToStandardErrorNow(const char* bytes, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void EndProcessNow(int status) noexcept { ::_exit(status); }

void WaitForTheEnd() noexcept {
  for (;;) ::pause();
}

}  // namespace dorvane
