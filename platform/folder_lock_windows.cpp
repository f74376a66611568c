// Windows: a folder cannot be locked like a file, so the lock is a named
// mutex whose name comes from the folder's identity: the serial number of its
// volume and its file index, from a handle to the folder itself. Every
// spelling of one folder (a drive letter made with subst, a mapped drive and
// its UNC path, a junction, an 8.3 short name) gives the same name. Nothing
// is created on the disk; Windows hands a mutex whose holder died to the next
// waiter (WAIT_ABANDONED), so a killed run never leaves a stale lock behind.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

#include "platform/file_error.h"
#include "platform/folder_lock.h"
#include "platform/windows_support.h"

namespace dorvane {

namespace {

struct FolderIdentity {
  DWORD volume;
  std::uint64_t index;
  auto operator<=>(const FolderIdentity&) const = default;
};

// The identity of the folder at path ("" for the working folder); throws
// FileError naming it by name.
FolderIdentity IdentityOf(const std::string& path, const std::string& name) {
  std::wstring wide;
  if (!ToWideName(path.empty() ? "." : path, wide)) {
    throw FileError(name, EILSEQ);
  }
  // No access asked: the handle only tells what the folder is. Backup
  // semantics let CreateFileW open a folder at all.
  const HANDLE folder = CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    throw FileError(name, ErrnoFromWindowsError(GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(folder, &information) != 0;
  const DWORD error = GetLastError();
  CloseHandle(folder);
  if (!known) throw FileError(name, ErrnoFromWindowsError(error));
  return {information.dwVolumeSerialNumber,
          (std::uint64_t{information.nFileIndexHigh} << 32) |
              information.nFileIndexLow};
}

std::wstring MutexName(const FolderIdentity& identity) {
  wchar_t name[80];
  std::swprintf(name, 80, L"Local\\dorvane-folder-%08lx-%016llx",
                static_cast<unsigned long>(identity.volume),
                static_cast<unsigned long long>(identity.index));
  return name;
}

void ReleaseAll(const std::vector<std::intptr_t>& mutexes) {
  for (auto held = mutexes.rbegin(); held != mutexes.rend(); ++held) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(*held);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

}  // namespace

FolderLock::FolderLock(const std::function<void()>& onWait,
                       std::span<const std::string> otherFolders) {
  std::vector<FolderIdentity> folders = {IdentityOf(".", kWorkingFolderName)};
  for (const std::string& folder : otherFolders) {
    try {
      folders.push_back(IdentityOf(
          folder, folder.empty() ? std::string(kWorkingFolderName) : folder));
    } catch (const FileError& error) {
      // A folder that is not there holds nothing to save over; the save
      // there fails and names its file.
      if (error.errorNumber() != ENOENT) throw;
    }
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

  bool told = false;
  for (const FolderIdentity& folder : folders) {
    const HANDLE mutex =
        CreateMutexW(nullptr, FALSE, MutexName(folder).c_str());
    if (mutex == nullptr) {
      const DWORD error = GetLastError();
      ReleaseAll(handles_);
      throw FileError(kWorkingFolderName, ErrnoFromWindowsError(error));
    }
    DWORD result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_TIMEOUT) {
      if (onWait && !told) onWait();
      told = true;
      result = WaitForSingleObject(mutex, INFINITE);
    }
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
      const DWORD error = GetLastError();
      CloseHandle(mutex);
      ReleaseAll(handles_);
      throw FileError(kWorkingFolderName, ErrnoFromWindowsError(error));
    }
    handles_.push_back(reinterpret_cast<std::intptr_t>(mutex));
  }
}

FolderLock::~FolderLock() { ReleaseAll(handles_); }

}  // namespace dorvane
