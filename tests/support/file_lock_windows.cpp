// The lock of file_lock.h with LockFileEx, released with the handle.
#include <windows.h>

#include <stdexcept>

#include "tests/support/file_lock.h"

namespace dorvane::testing {

FileLock::FileLock(const std::string& fileName) {
  // Full sharing lets other processes open the file while it is locked, so that they wait in
  // LockFileEx instead of failing here.
  const HANDLE file =
      CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + fileName + ": error " +
                             std::to_string(GetLastError()));
  }
  OVERLAPPED start{};
  // Without the flag to fail immediately, this waits for the holder. Every FileLock locks the same
  // single byte at offset 0, which may lie past the end of an empty file.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start)) {
    // Read before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    throw std::runtime_error("cannot lock " + fileName + ": error " +
                             std::to_string(error));
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

}  // namespace dorvane::testing
