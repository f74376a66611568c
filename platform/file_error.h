// The error raised when a result file cannot be read or written.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvane {

// A failed open, read, write, flush or rename of one of the program's files.
// what() names the file and the reason, for example
// "pi.dat: No space left on device", so that it can be shown as it is.
class FileError : public std::runtime_error {
 public:
  // errorNumber is the errno value of the failed call; the reason is the
  // system's text for it.
  FileError(const std::string& fileName, int errorNumber);
  // A failure the system has no fitting text for (a name that is not a
  // regular file): the reason is given, errorNumber is the closest errno
  // value.
  FileError(const std::string& fileName, int errorNumber,
            std::string_view reason);

  const std::string& fileName() const noexcept { return fileName_; }
  int errorNumber() const noexcept { return errorNumber_; }

 private:
  std::string fileName_;
  int errorNumber_;
};

}  // namespace dorvane
