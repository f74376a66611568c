// An exclusive lock that separate test processes take on a file, to let one
// of them do a piece of work while the others wait (file_lock_posix.cpp,
// file_lock_windows.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace dorvane::testing {

// Creates fileName when it is missing and holds an exclusive lock on it until
// destroyed; waits while another process holds it. Throws
// std::runtime_error naming the file when it cannot be opened or locked.
class FileLock {
 public:
  explicit FileLock(const std::string& fileName);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::intptr_t handle_;
};

}  // namespace dorvane::testing
