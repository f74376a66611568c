/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into errno values. Each
 * conversion calls the Windows function twice with the same flags, first without a buffer to learn
 * the length, then to fill a string of that length. Nothing is shared between calls, so the
 * functions may be used in any order.
 */
#include <windows.h>

#include <cerrno>

#include "platform/windows_support.h"

namespace dorvane {

std::optional<std::wstring> Utf16FromUtf8(std::string_view utf8) {
  // MultiByteToWideChar fails on a size of 0, which would make an empty text look invalid.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // The size is passed explicitly, so the length counts no terminating zero: the three bytes E3 81
  // 82 give 1, a four-byte sequence gives 2 (a surrogate pair).
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                         utf8.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size,
                          wide.data(), length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> Utf8FromUtf16(std::wstring_view utf16,
                                         bool replaceInvalid) {
  if (utf16.empty()) return std::string();
  // Without the flag Windows writes U+FFFD, three bytes in UTF-8, for a lone surrogate; with it
  // the call returns 0.
  const DWORD flags = replaceInvalid ? 0 : WC_ERR_INVALID_CHARS;
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size,
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, text.data(),
                          length, nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return text;
}

bool ToWideName(const std::string& fileName, std::wstring& wide) {
  std::optional<std::wstring> converted = Utf16FromUtf8(fileName);
  // Moving the string out leaves the optional engaged, so has_value below still tells the outcome.
  // On failure wide is emptied, whatever it held before.
  wide = converted ? std::move(*converted) : std::wstring();
  return converted.has_value();
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr,
                                         0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length,
                      nullptr, nullptr);
  return text;
}

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing name would
  // pass for a folder without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int ErrnoFromWindowsError(unsigned long error) {
  // Meant for a call that has failed: code 0, no error, has no case and would come out as EIO.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    // An open file cannot be replaced or removed on Windows.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    // The error Windows sets when a strict conversion above meets invalid text.
    case ERROR_NO_UNICODE_TRANSLATION:
      return EINVAL;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    // The reading end of a pipe is gone (Windows says ERROR_NO_DATA, "the
    // pipe is being closed").
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    default:
      return EIO;
  }
}

}  // namespace dorvane
