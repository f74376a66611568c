// Windows: the message of the Windows error that the errno value stands for,
// in Japanese (FormatMessageW), where the system has it in Japanese.
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "platform/japanese_reason.h"
#include "platform/windows_support.h"

namespace dorvane {
namespace {

// The Windows error that ErrnoFromWindowsError turns into this errno value;
// 0 for the values that no Windows error stands for (EISDIR).
DWORD WindowsErrorOf(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case EBUSY:
      return ERROR_SHARING_VIOLATION;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOTDIR:
      return ERROR_DIRECTORY;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EIO:
      return ERROR_IO_DEVICE;
    default:
      return 0;
  }
}

}  // namespace

std::string JapaneseReason(const FileError& error) {
  const DWORD code = WindowsErrorOf(error.errorNumber());
  if (code == 0 ||
      error.reason() != std::generic_category().message(error.errorNumber())) {
    return error.reason();
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN),
      reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return error.reason();
  std::wstring message(text, length);
  LocalFree(text);
  // Without the line end and the closing full stop: the box puts the
  // reason in brackets after a sentence of its own.
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L' ' || message.back() == L'\u3002')) {
    message.pop_back();
  }
  if (message.empty()) return error.reason();
  return Utf8FromWide(message);
}

}  // namespace dorvane
