// The file calls of native_file.h on Windows, through the wide (W) API so
// that names beyond ASCII work whatever the ANSI code page.
#include <windows.h>

#include <cerrno>
#include <cwchar>

#include "platform/native_file.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

HANDLE HandleOf(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

int LastError() { return ErrnoFromWindowsError(GetLastError()); }

}  // namespace

int WriteAll(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes at most a DWORD's worth at a time.
    const DWORD chunk = bytes.size() > 0x40000000u
                            ? 0x40000000u
                            : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), bytes.data(), chunk, &written, nullptr)) {
      return LastError();
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

int CloseNativeFile(NativeFile file) noexcept {
  return CloseHandle(HandleOf(file)) ? 0 : LastError();
}

}  // namespace dorvane
