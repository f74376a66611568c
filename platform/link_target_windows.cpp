// Windows: a symbolic link (and a junction, its older kind for folders) is a
// reparse point. Opened with FILE_FLAG_OPEN_REPARSE_POINT, the name itself
// tells whether it is one and of which kind; opened without, Windows follows
// the whole chain (as the kernel does on POSIX, with its own limit on its
// length) and GetFinalPathNameByHandleW names the file at its end.
// What Windows does differently:
// - A link to a missing file cannot be followed to a path: Windows gives the
//   final path of open files only. Such a name is kept as it is, and a save
//   replaces the dangling link itself with the new file (MoveFileExW moves
//   over a link, not through it).
// - Final paths are absolute, with the "\\?\" prefix of long paths; the
//   prefix is taken off again for the usual forms (C:\..., \\server\...).
// A name that is not a link is kept as it is, relative or not.
#include <windows.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/file_error.h"
#include "platform/link_target.h"
#include "platform/regular_file_windows.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

using windows::Handle;

HANDLE OpenForAttributes(const std::wstring& name, DWORD flags) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                     nullptr);
}

[[noreturn]] void Fail(const std::string& fileName) {
  throw FileError(fileName, ErrnoFromWindowsError(GetLastError()));
}

// wide as UTF-8.
std::string FromWideName(std::wstring_view wide, const std::string& fileName) {
  std::optional<std::string> text = Utf8FromUtf16(wide);
  if (!text) throw FileError(fileName, EINVAL);
  return std::move(*text);
}

// The final path of an open file, without the "\\?\" prefix where the path
// reads the same without it.
std::wstring FinalPathOf(HANDLE file, const std::string& fileName) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file, path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) Fail(fileName);
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // too short: length is the size needed
  }
  constexpr std::wstring_view kLong = L"\\\\?\\";
  constexpr std::wstring_view kLongNetwork = L"\\\\?\\UNC\\";
  if (path.starts_with(kLongNetwork)) {
    return L"\\\\" + path.substr(kLongNetwork.size());
  }
  if (path.starts_with(kLong) && path.size() < MAX_PATH + kLong.size()) {
    return path.substr(kLong.size());
  }
  return path;
}

}  // namespace

const char* const kFolderSeparators = "/\\";

std::string LinkTarget(const std::string& fileName) {
  std::wstring wide;
  if (!ToWideName(fileName, wide)) throw FileError(fileName, EINVAL);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  {
    const Handle name(OpenForAttributes(wide, FILE_FLAG_OPEN_REPARSE_POINT));
    // Missing (a save creates it here), or what cannot be opened for its
    // attributes at all: the open of the read or the save says what is wrong.
    if (name.get() == INVALID_HANDLE_VALUE) return fileName;
    if (!GetFileInformationByHandleEx(name.get(), FileAttributeTagInfo, &tag,
                                      sizeof tag)) {
      Fail(fileName);
    }
  }
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      (tag.ReparseTag != IO_REPARSE_TAG_SYMLINK &&
       tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT)) {
    return fileName;  // not a link (other reparse points are files as such)
  }
  const Handle target(OpenForAttributes(wide, 0));
  if (target.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return fileName;  // a link to a missing file: see above
    }
    if (error == ERROR_CANT_RESOLVE_FILENAME) {
      throw FileError(fileName, ELOOP);
    }
    Fail(fileName);
  }
  return FromWideName(FinalPathOf(target.get(), fileName), fileName);
}

}  // namespace dorvane
