// Windows: CreateFileW does not wait on what it opens (a pipe whose
// instances are all busy fails at once with ERROR_PIPE_BUSY), so the file is
// opened first and its type asked on the open handle, with no window between
// a check and the open:
// - GetFileType tells a file on a disk from a character device ("NUL",
//   "CON", "COM1": the reserved names exist in every folder) and from a pipe;
// - FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, so that
//   GetFileInformationByHandle can name it a directory (without the flag
//   Windows says only "access denied").
// Others may read, write, rename and delete the file while it is open, as on
// POSIX, so an open file never holds up a save of another run.
#include "platform/regular_file_windows.h"

#include <cerrno>
#include <string_view>

#include "platform/file_error.h"
#include "platform/regular_file.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace windows {

namespace {

// Closes the handle and throws the FileError naming fileName for kind.
[[noreturn]] void CloseAndRefuse(HANDLE handle, const std::string& fileName,
                                 FileKind kind) {
  CloseHandle(handle);
  ThrowNotRegular(fileName, kind);
}

// Closes the handle and throws the FileError of the last Windows error.
[[noreturn]] void CloseAndFail(HANDLE handle, const std::string& fileName) {
  const DWORD error = GetLastError();
  CloseHandle(handle);
  throw FileError(fileName, ErrnoFromWindowsError(error));
}

// Whether Windows takes name for a device of its own: a reserved name
// ("NUL", "CON", "COM1", "LPT1", also with a folder or an extension before
// Windows 11) stands for "\\.\NUL" and so on in every folder. Such a name
// is refused without being opened: opening a serial port alone changes its
// lines, and "CON" without a console fails with a reason that names nothing.
bool IsDeviceName(const std::wstring& name) {
  constexpr std::wstring_view kDevices = L"\\\\.\\";
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return false;
  std::wstring full(length, L'\0');
  const DWORD written =
      GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return false;
  full.resize(written);
  return full.starts_with(kDevices);
}

}  // namespace

HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD disposition,
                       const std::string& fileName) {
  std::wstring wide;
  if (!ToWideName(path, wide)) throw FileError(fileName, EINVAL);
  if (IsDeviceName(wide)) ThrowNotRegular(fileName, FileKind::kDevice);
  const HANDLE handle =
      CreateFileW(wide.c_str(), access,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return INVALID_HANDLE_VALUE;
    }
    // A folder opened for writing, or to be created, gives only "access
    // denied": name what is in the way.
    if (error == ERROR_ACCESS_DENIED && IsFolder(wide)) {
      ThrowNotRegular(fileName, FileKind::kDirectory);
    }
    if (error == ERROR_PIPE_BUSY) {
      ThrowNotRegular(fileName, FileKind::kNamedPipe);
    }
    throw FileError(fileName, ErrnoFromWindowsError(error));
  }
  SetLastError(NO_ERROR);
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      CloseAndRefuse(handle, fileName, FileKind::kDevice);
    case FILE_TYPE_PIPE:
      CloseAndRefuse(handle, fileName, FileKind::kNamedPipe);
    default:
      if (GetLastError() != NO_ERROR) CloseAndFail(handle, fileName);
      CloseAndRefuse(handle, fileName, FileKind::kOther);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    CloseAndFail(handle, fileName);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseAndRefuse(handle, fileName, FileKind::kDirectory);
  }
  return handle;
}

}  // namespace windows

std::optional<InputFile> InputFile::Open(const std::string& fileName) {
  const HANDLE handle =
      windows::OpenRegularFile(fileName, GENERIC_READ, OPEN_EXISTING, fileName);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return InputFile(fileName, reinterpret_cast<std::intptr_t>(handle));
}

InputFile::~InputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t InputFile::ReadSome(char* buffer, std::size_t size) {
  // ReadFile takes at most a DWORD's worth at a time.
  const DWORD chunk =
      size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD read = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, chunk, &read,
                nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw FileError(fileName_, ErrnoFromWindowsError(error));
  }
  return read;
}

}  // namespace dorvane
