// The error raised when a result file cannot be read or written.
#pragma once

#include <stdexcept>
#include <string>

namespace dorvane {

// A failed open, read, write, flush or rename of one of the program's files.
// what() names the file and the system's reason, for example
// "pi.dat: No space left on device", so that it can be shown as it is.
class FileError : public std::runtime_error {
 public:
  // errorNumber is the errno value of the failed call.
  FileError(const std::string& fileName, int errorNumber);

  const std::string& fileName() const noexcept { return fileName_; }
  int errorNumber() const noexcept { return errorNumber_; }

 private:
  std::string fileName_;
  int errorNumber_;
};

}  // namespace dorvane
