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
  // The reason alone, without the file's name.
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string fileName_;
  int errorNumber_;
  std::string reason_;
};

// How errors about the current working folder itself name it.
inline constexpr const char* kWorkingFolderName = "the working folder";

// The error of a file that could not be made because no folder had the name
// (ENOENT): when path has no folder part, the missing folder is the working
// folder itself (deleted under the run), and the error names it; otherwise
// it names fileName, the program's name for the file.
FileError MissingFolderError(const std::string& path,
                             const std::string& fileName);

}  // namespace dorvane
