// The steps of an atomic save on Windows.
//
// What Windows does differently from POSIX, and how it is handled here:
// - rename() of the C library does not replace an existing file.
//   MoveFileExW with MOVEFILE_REPLACE_EXISTING does, in one step on the same
//   volume; MOVEFILE_WRITE_THROUGH returns only once the move is on the
//   disk, which stands in for the fsync of the folder on POSIX (Windows has
//   neither fsync nor directories that can be opened with O_DIRECTORY).
// - FlushFileBuffers puts a file's content on the disk (POSIX: fsync).
// - A file that another process holds open without FILE_SHARE_DELETE cannot
//   be replaced: the move fails with a sharing violation (EBUSY here), the
//   target keeps its old content and the temporary file is removed.
// - Handles are not inherited by child processes unless asked for, so no
//   O_CLOEXEC is needed.
// - Names go through the wide API, so that folders with Japanese names work.
#include <windows.h>

#include <cerrno>

#include "platform/atomic_replace.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

int LastError() { return ErrnoFromWindowsError(GetLastError()); }

}  // namespace

int CreateNewFile(const std::string& fileName, bool /*privateFile*/,
                  NativeFile& file) {
  // The new file takes the permissions of its folder, as the file it
  // replaces did (platform/permissions.h).
  std::wstring wide;
  if (!ToWideName(fileName, wide)) return EINVAL;
  // CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, as
  // O_EXCL does.
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = reinterpret_cast<NativeFile>(handle);
  return 0;
}

int FlushAndClose(NativeFile file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(file);
  const int error = FlushFileBuffers(handle) ? 0 : LastError();
  const int closeError = CloseHandle(handle) ? 0 : LastError();
  return error != 0 ? error : closeError;
}

int ReplaceWith(const std::string& from, const std::string& to) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (!ToWideName(from, wideFrom) || !ToWideName(to, wideTo)) return EINVAL;
  if (!MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const int error = LastError();
    // Windows says only "access denied" when a folder has the name; say
    // what POSIX says, so that the message names the cause.
    if (error == EACCES && IsFolder(wideTo)) return EISDIR;
    return error;
  }
  return 0;
}

void RemoveFile(const std::string& fileName) noexcept {
  // No allocation: this runs while a failed save unwinds, perhaps because
  // memory ran out. 32767 characters is the longest name Windows takes.
  constexpr int kLongestName = 32767;
  wchar_t wide[kLongestName + 1];
  if (fileName.empty() || fileName.size() > kLongestName) return;
  const int length = MultiByteToWideChar(
      CP_UTF8, MB_ERR_INVALID_CHARS, fileName.data(),
      static_cast<int>(fileName.size()), wide, kLongestName);
  if (length <= 0) return;
  wide[length] = L'\0';
  DeleteFileW(wide);
}

}  // namespace dorvane
