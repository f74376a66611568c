// POSIX: lstat, so a symbolic link is seen as the link.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/own_file.h"

namespace dorvane {

bool IsOwnPlainFile(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_nlink == 1 && status.st_uid == ::geteuid();
}

}  // namespace dorvane
