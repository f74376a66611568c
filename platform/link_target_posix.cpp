// POSIX: lstat tells a symbolic link from what it names, readlink gives its
// text. The chain is limited like the kernel's own resolution (40 links).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file_error.h"
#include "platform/link_target.h"

namespace dorvane {

namespace {

constexpr int kMaxLinks = 40;

}  // namespace

const char* const kFolderSeparators = "/";

std::string LinkTarget(const std::string& fileName) {
  std::string path = fileName;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;  // missing: a save creates it here
      throw FileError(fileName, errno);
    }
    if (!S_ISLNK(status.st_mode)) return path;
    if (links == kMaxLinks) throw FileError(fileName, ELOOP);
    std::vector<char> text(static_cast<std::size_t>(status.st_size) + 256);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) throw FileError(fileName, errno);
    if (static_cast<std::size_t>(length) >= text.size()) {
      throw FileError(fileName, ENAMETOOLONG);
    }
    const std::string target(text.data(), static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + target;
  }
}

}  // namespace dorvane
