// Windows: a file's permissions are the access list it inherits from its
// folder, which the new file inherits in the same way, so there are no bits
// to carry over. A name that is a folder is still refused, as on POSIX.
#include <windows.h>

#include <cerrno>

#include "files/file_error.h"
#include "files/permissions.h"
#include "files/windows_support.h"

namespace dorvane {

std::optional<PermissionBits> ReplacedFilePermissions(
    const std::string& path, const std::string& fileName) {
  std::wstring wide;
  if (!ToWideName(path, wide)) throw FileError(fileName, EINVAL);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::nullopt;
    }
    throw FileError(fileName, ErrnoFromWindowsError(error));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileError(fileName, EISDIR);
  return 0666;
}

void SetPermissions(const std::string& /*path*/, PermissionBits /*bits*/,
                    const std::string& /*fileName*/) {}

}  // namespace dorvane
