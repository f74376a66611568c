// Windows: a folder cannot be locked like a file, so the lock is a named
// mutex whose name comes from the folder's full path (case folded, as
// Windows names are). Nothing is created on the disk; Windows hands a mutex
// whose holder died to the next waiter (WAIT_ABANDONED), so a killed run
// never leaves a stale lock behind.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_error.h"
#include "platform/folder_lock.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

// The mutex's name for the current folder: a path may be longer than a
// mutex name and holds backslashes, so it is hashed (FNV-1a).
std::wstring MutexName() {
  const DWORD length = GetFullPathNameW(L".", 0, nullptr, nullptr);
  if (length == 0) {
    throw FileError(kWorkingFolderName, ErrnoFromWindowsError(GetLastError()));
  }
  std::wstring path(length, L'\0');
  const DWORD written = GetFullPathNameW(L".", length, path.data(), nullptr);
  if (written == 0 || written >= length) {
    throw FileError(kWorkingFolderName, ErrnoFromWindowsError(GetLastError()));
  }
  path.resize(written);
  CharLowerBuffW(path.data(), written);
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : path) {
    hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\dorvane-folder-%016llx",
                static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

FolderLock::FolderLock(const std::function<void()>& onWait) {
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName().c_str());
  if (mutex == nullptr) {
    throw FileError(kWorkingFolderName, ErrnoFromWindowsError(GetLastError()));
  }
  DWORD result = WaitForSingleObject(mutex, 0);
  if (result == WAIT_TIMEOUT) {
    if (onWait) onWait();
    result = WaitForSingleObject(mutex, INFINITE);
  }
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    const DWORD error = GetLastError();
    CloseHandle(mutex);
    throw FileError(kWorkingFolderName, ErrnoFromWindowsError(error));
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

FolderLock::~FolderLock() {
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

}  // namespace dorvane
