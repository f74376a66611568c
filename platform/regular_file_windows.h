// What the Windows implementations of files/ share: the one way they open a
// file by name, and the handle that closes it.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane::windows {

// Owns a file handle and closes it on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens the file at path (UTF-8) with access and disposition (OPEN_EXISTING,
// OPEN_ALWAYS) as CreateFileW does, without ever waiting on what it opens,
// and checks what was opened. Links are followed. Returns the handle; or
// INVALID_HANDLE_VALUE when nothing has the name (or its folder does not
// exist). Every other failure throws FileError naming fileName, the
// program's name for the file; a directory, named pipe or device is refused
// with the same text as on POSIX.
HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD disposition,
                       const std::string& fileName);

}  // namespace dorvane::windows
