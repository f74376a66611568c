// POSIX: flock on the folder itself, opened for reading. Nothing is created
// or deleted for the lock, and the kernel drops it with the last descriptor,
// so a killed run never leaves a stale lock behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/folder_lock.h"

namespace dorvane {

FolderLock::FolderLock(const std::function<void()>& onWait) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw FileError(kWorkingFolderName, errno);
  handle_ = fd;
  int result = ::flock(fd, LOCK_EX | LOCK_NB);
  if (result != 0 && errno == EWOULDBLOCK) {
    if (onWait) onWait();
    do {
      result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
  }
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(kWorkingFolderName, error);
  }
}

FolderLock::~FolderLock() { ::close(static_cast<int>(handle_)); }

}  // namespace dorvane
