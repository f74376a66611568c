// Windows: what it does differently from POSIX, and how it is handled here.
// - There is no flock(). LockFileEx takes an exclusive lock on a byte range;
//   the range locked is one byte far beyond any real end of file, so that the
//   lock only serialises appenders and never blocks a reader of the log
//   (Windows' byte-range locks are mandatory: a locked range cannot be read).
//   It is released when the handle is closed, also when a process dies.
// - FILE_WRITE_DATA is needed to cut the file back (SetEndOfFile), and with
//   it Windows does not move each write to the end by itself: holding the
//   lock, the end is found once and written at, which is the same thing
//   since every appender takes the lock.
// - Names go through the wide API; only regular files are appended to.
#include <windows.h>

#include <cerrno>

#include "platform/append_line.h"
#include "platform/file_error.h"
#include "platform/native_file.h"
#include "platform/regular_file_windows.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

using windows::Handle;

[[noreturn]] void Fail(const std::string& fileName) {
  throw FileError(fileName, ErrnoFromWindowsError(GetLastError()));
}

}  // namespace

AppendedLine AppendWholeLine(const std::string& fileName, std::string_view line,
                             std::string_view headerOfEmptyFile) {
  // A folder, a device or a pipe under the name is refused without waiting.
  const auto [handle, readable] = OpenToAppend([&](bool read) {
    return windows::OpenRegularFile(
        fileName, read ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
        OPEN_ALWAYS, fileName);
  });
  const Handle file(handle);
  if (file.get() == INVALID_HANDLE_VALUE)
    throw MissingFolderError(fileName, fileName);

  OVERLAPPED lockPlace{};
  lockPlace.Offset = 0xFFFFFFFE;
  lockPlace.OffsetHigh = 0x7FFFFFFF;
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockPlace)) {
    Fail(fileName);
  }
  LARGE_INTEGER before{};
  if (!GetFileSizeEx(file.get(), &before)) Fail(fileName);
  int lastByte = readable ? -1 : '\n';
  if (readable && before.QuadPart > 0) {
    LARGE_INTEGER lastPlace{};
    lastPlace.QuadPart = before.QuadPart - 1;
    unsigned char last = 0;
    DWORD read = 0;
    if (!SetFilePointerEx(file.get(), lastPlace, nullptr, FILE_BEGIN) ||
        !ReadFile(file.get(), &last, 1, &read, nullptr)) {
      Fail(fileName);
    }
    if (read == 1) lastByte = last;
  }
  if (!SetFilePointerEx(file.get(), before, nullptr, FILE_BEGIN)) {
    Fail(fileName);
  }

  const auto sizeBefore = static_cast<std::uint64_t>(before.QuadPart);
  std::string text(BytesBeforeLine(sizeBefore, lastByte, headerOfEmptyFile));
  const AppendedLine where{sizeBefore, sizeBefore + text.size(),
                           sizeBefore + text.size() + line.size()};
  text += line;
  if (const int error =
          WriteAll(reinterpret_cast<NativeFile>(file.get()), text)) {
    // Holding the lock, nobody else has appended since: cutting back to the
    // old length removes exactly what this call wrote, if anything.
    if (SetFilePointerEx(file.get(), before, nullptr, FILE_BEGIN)) {
      SetEndOfFile(file.get());
    }
    throw FileError(fileName, error);
  }
  return where;
}

}  // namespace dorvane
