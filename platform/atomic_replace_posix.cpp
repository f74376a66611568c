// The steps of an atomic save on POSIX systems: rename(2) replaces an
// existing target in one step, and fsync on the folder puts the new entry on
// the disk.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_replace.h"
#include "platform/link_target.h"

namespace dorvane {

namespace {

// Flushes the folder entry of the rename to the disk. A failure here cannot
// be undone (the new content is already in place), so it is ignored.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int CreateNewFile(const std::string& fileName, bool privateFile,
                  NativeFile& file) {
  // A file that is not private gets 0666 less the umask, as fopen gives it.
  const int fd =
      ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
             privateFile ? 0600 : 0666);
  if (fd < 0) return errno;
  file = fd;
  return 0;
}

int FlushAndClose(NativeFile file) {
  const int fd = static_cast<int>(file);
  const int error = ::fsync(fd) != 0 ? errno : 0;
  const int closeError = ::close(fd) != 0 ? errno : 0;
  return error != 0 ? error : closeError;
}

int ReplaceWith(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  SyncFolderOf(to);
  return 0;
}

void RemoveFile(const std::string& fileName) noexcept {
  ::unlink(fileName.c_str());
}

}  // namespace dorvane
