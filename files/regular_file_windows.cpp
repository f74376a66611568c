// Windows: CreateFileW opens the name through the wide API (Japanese folder
// names work whatever the ANSI code page); GetFileType on the open handle
// then tells a file on a disk from a device or a pipe. A folder cannot be
// opened this way at all; Windows only says "access denied" then, so the
// name is looked at to say what is in the way.
#include <windows.h>

#include <cerrno>

#include "files/file_error.h"
#include "files/regular_file.h"
#include "files/windows_support.h"

namespace dorvane {

std::optional<InputFile> InputFile::Open(const std::string& fileName) {
  std::wstring wide;
  if (!ToWideName(fileName, wide)) throw FileError(fileName, EINVAL);
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::nullopt;
    }
    if (IsFolder(wide)) throw FileError(fileName, EISDIR);
    throw FileError(fileName, ErrnoFromWindowsError(error));
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    throw FileError(fileName, EINVAL, "not a regular file but a device");
  }
  return InputFile(fileName, reinterpret_cast<std::intptr_t>(file));
}

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t InputFile::ReadSome(char* buffer, std::size_t size) {
  const DWORD wanted =
      size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD read = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, wanted, &read,
                nullptr)) {
    throw FileError(fileName_, ErrnoFromWindowsError(GetLastError()));
  }
  return read;
}

}  // namespace dorvane
