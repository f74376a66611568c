// POSIX: the nine permission bits of st_mode. The set-user-ID, set-group-ID
// and sticky bits are not carried over; the owner is not either (a file
// replaced by another user belongs to that user afterwards).
#include <sys/stat.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/permissions.h"
#include "platform/regular_file_posix.h"

namespace dorvane {

std::optional<PermissionBits> ReplacedFilePermissions(
    const std::string& path, const std::string& fileName) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileError(fileName, errno);
  }
  if (!S_ISREG(status.st_mode))
    posix::ThrowNotRegular(fileName, status.st_mode);
  return static_cast<PermissionBits>(status.st_mode & 0777);
}

void SetPermissions(const std::string& path, PermissionBits bits,
                    const std::string& fileName) {
  if (::chmod(path.c_str(), static_cast<mode_t>(bits & 0777)) != 0) {
    throw FileError(fileName, errno);
  }
}

}  // namespace dorvane
