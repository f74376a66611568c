// Windows: the counterpart of the mode bits is the read-only attribute; who
// may read a file is its access control list. Here:
// - A replaced file counts as 0444 when it is read-only, 0666 otherwise.
// - The access control list is not copied: the new file inherits the
//   folder's, as the old file did when the program or an editor made it.
//   A file given a list of its own by hand gets the folder's again.
// - A read-only file is not replaced: MoveFileExW refuses to move over it,
//   and a read-only temporary file could not be deleted after a failure. So
//   the save of a read-only file fails at once with "Permission denied",
//   before anything is written, and the file keeps every byte; that is what
//   Windows users ask for when they make a file read-only.
#include <windows.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/permissions.h"
#include "platform/regular_file_windows.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

constexpr PermissionBits kReadOnly = 0444;
constexpr PermissionBits kWritable = 0666;
constexpr PermissionBits kWriteBits = 0222;

}  // namespace

std::optional<PermissionBits> ReplacedFilePermissions(
    const std::string& path, const std::string& fileName) {
  const HANDLE file = windows::OpenRegularFile(path, FILE_READ_ATTRIBUTES,
                                               OPEN_EXISTING, fileName);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!known) throw FileError(fileName, ErrnoFromWindowsError(error));
  return (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0
             ? kReadOnly
             : kWritable;
}

void SetPermissions(const std::string&, PermissionBits bits,
                    const std::string& fileName) {
  if ((bits & kWriteBits) == 0) throw FileError(fileName, EACCES);
}

}  // namespace dorvane
