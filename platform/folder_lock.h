// One computation at a time in a folder. A run loads the record table at its
// start and saves it at its end, and its files have fixed names: two runs at
// once would lose each other's records and read each other's "pai.dat".
// The lock is advisory: it holds off other copies of this program only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/file_error.h"

namespace dorvane {

// Holds the lock of the current working folder while it lives. The lock goes
// with the process: it is released when the holder ends in any way, killed
// included.
class FolderLock {
 public:
  // Takes the lock, waiting as long as another process holds it. Calls
  // onWait once, before waiting, when the lock is taken; not at all when it
  // is free. Throws FileError naming the folder when the lock cannot be
  // taken at all.
  explicit FolderLock(const std::function<void()>& onWait = {});
  ~FolderLock();

  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::intptr_t handle_;
};

}  // namespace dorvane
