// POSIX: O_NONBLOCK makes the open itself return at once whatever the name
// is (a named pipe with no writer, a terminal, a tape); fstat on the open
// descriptor then tells what was opened, without a window between a check
// and the open. On a regular file O_NONBLOCK has no effect, and it is cleared
// again all the same.
#include "platform/regular_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/regular_file.h"

namespace dorvane {

namespace posix {

[[noreturn]] void ThrowNotRegular(const std::string& fileName, mode_t mode) {
  FileKind kind = FileKind::kOther;
  if (S_ISDIR(mode)) kind = FileKind::kDirectory;
  if (S_ISFIFO(mode)) kind = FileKind::kNamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) kind = FileKind::kDevice;
  if (S_ISSOCK(mode)) kind = FileKind::kSocket;
  dorvane::ThrowNotRegular(fileName, kind);
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode,
                    const std::string& fileName) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return -1;
    // A named pipe without a reader refuses a non-blocking open for writing
    // (ENXIO), a directory one for writing (EISDIR): name what is in the way.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      ThrowNotRegular(fileName, status.st_mode);
    }
    throw FileError(fileName, error);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(fileName, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    ThrowNotRegular(fileName, status.st_mode);
  }
  const int statusFlags = ::fcntl(fd, F_GETFL);
  if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    throw FileError(fileName, error);
  }
  return fd;
}

}  // namespace posix

std::optional<InputFile> InputFile::Open(const std::string& fileName) {
  const int fd = posix::OpenRegularFile(fileName, O_RDONLY, 0, fileName);
  if (fd < 0) return std::nullopt;
  return InputFile(fileName, fd);
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::size_t InputFile::ReadSome(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw FileError(fileName_, errno);
  }
}

}  // namespace dorvane
