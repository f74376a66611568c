// Windows: WriteConsoleW for a console, the C library's bytes for a file or
// a pipe; the command line from GetCommandLineW.
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>

#include "platform/console_text.h"
#include "platform/windows_support.h"

namespace dorvane {

bool WriteText(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  std::wstring wide;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode) ||
      !ToWideName(std::string(text), wide)) {
    _doserrno = 0;
    if (WriteBytes(stream, text)) return true;
    // The C library makes EINVAL of a system error it does not know, such
    // as ERROR_NO_DATA from a pipe whose reader has gone; its _doserrno
    // keeps the system's.
    if (errno == EINVAL && _doserrno != 0) {
      errno = ErrnoFromWindowsError(_doserrno);
    }
    return false;
  }
  // What the C library holds goes first, in its order.
  if (std::fflush(stream) != 0) return false;
  const wchar_t* next = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
    if (!WriteConsoleW(handle, next, chunk, &written, nullptr) ||
        written == 0) {
      errno = ErrnoFromWindowsError(GetLastError());
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace dorvane
