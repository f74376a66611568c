// POSIX: flock on each folder itself, opened for reading. Nothing is created
// or deleted for the lock, and the kernel drops it with the last descriptor,
// so a killed run never leaves a stale lock behind. The folders are told
// apart, and put in order, by their device and inode numbers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "platform/file_error.h"
#include "platform/folder_lock.h"

namespace dorvane {

namespace {

struct OpenFolder {
  dev_t device;
  ino_t inode;
  int fd;
};

void CloseAll(const std::vector<OpenFolder>& folders) {
  for (const OpenFolder& folder : folders) ::close(folder.fd);
}

}  // namespace

FolderLock::FolderLock(const std::function<void()>& onWait,
                       std::span<const std::string> otherFolders) {
  std::vector<OpenFolder> folders;
  const auto open = [&folders](const std::string& path,
                               const std::string& name) {
    const int fd = ::open(path.empty() ? "." : path.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
      const int error = errno;
      // A folder that is not there holds nothing to save over; the save
      // there fails and names its file.
      if (fd < 0 && error == ENOENT && path != ".") return;
      if (fd >= 0) ::close(fd);
      CloseAll(folders);
      throw FileError(name, error);
    }
    for (const OpenFolder& folder : folders) {
      if (folder.device == status.st_dev && folder.inode == status.st_ino) {
        ::close(fd);  // the same folder by another name
        return;
      }
    }
    folders.push_back({status.st_dev, status.st_ino, fd});
  };
  open(".", kWorkingFolderName);
  for (const std::string& folder : otherFolders) {
    open(folder, folder.empty() ? std::string(kWorkingFolderName) : folder);
  }
  std::sort(folders.begin(), folders.end(),
            [](const OpenFolder& a, const OpenFolder& b) {
              return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
            });

  bool told = false;
  for (const OpenFolder& folder : folders) {
    int result = ::flock(folder.fd, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
      if (onWait && !told) onWait();
      told = true;
      do {
        result = ::flock(folder.fd, LOCK_EX);
      } while (result != 0 && errno == EINTR);
    }
    if (result != 0) {
      const int error = errno;
      CloseAll(folders);
      throw FileError(kWorkingFolderName, error);
    }
  }
  for (const OpenFolder& folder : folders) handles_.push_back(folder.fd);
}

FolderLock::~FolderLock() {
  for (const std::intptr_t handle : handles_) ::close(static_cast<int>(handle));
}

}  // namespace dorvane
