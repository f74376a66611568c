// The lock of file_lock.h with flock(), released by close.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/file_lock.h"

namespace dorvane::testing {

FileLock::FileLock(const std::string& fileName) {
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and, with it, the
  // lock.
  const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw std::runtime_error("cannot open " + fileName + ": " +
                             std::strerror(errno));
  }
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal handler can interrupt the wait, which is no failure, so the lock is asked for
    // again.
    if (errno == EINTR) continue;
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("cannot lock " + fileName + ": " +
                             std::strerror(error));
  }
  handle_ = fd;
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }

}  // namespace dorvane::testing
