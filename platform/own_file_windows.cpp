// Windows: the name is opened with FILE_FLAG_OPEN_REPARSE_POINT, so a
// symbolic link or a junction is seen as itself and not followed.
#include <windows.h>

#include "platform/own_file.h"
#include "platform/windows_support.h"

namespace dorvane {

bool IsOwnPlainFile(const std::string& name) {
  std::wstring wide;
  if (!ToWideName(name, wide)) return false;
  const HANDLE file = CreateFileW(
      wide.c_str(), FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY |
                              FILE_ATTRIBUTE_REPARSE_POINT |
                              FILE_ATTRIBUTE_DEVICE;
  return known && (information.dwFileAttributes & kNotPlain) == 0 &&
         information.nNumberOfLinks == 1;
}

}  // namespace dorvane
