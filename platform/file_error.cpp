/*
 * Builds the exception for a failed file operation: the shorter constructor looks up the text for
 * the error number and delegates to the longer one, which keeps name, number and reason beside the
 * joined message.
 */
#include "platform/file_error.h"

#include <cerrno>
#include <system_error>

#include "platform/link_target.h"

namespace dorvane {

FileError::FileError(const std::string& fileName, int errorNumber)
    // generic_category().message() is strerror's text without strerror's
    // shared buffer.
    : FileError(fileName, errorNumber,
                std::generic_category().message(errorNumber)) {}

FileError::FileError(const std::string& fileName, int errorNumber,
                     std::string_view reason)
    : std::runtime_error(fileName + ": " + std::string(reason)),
      fileName_(fileName),
      errorNumber_(errorNumber),
      reason_(reason) {}

FileError MissingFolderError(const std::string& path,
                             const std::string& fileName) {
  // A bare name has no folder part, so the folder that is missing can only be the working one, and
  // the error names that instead of fileName.
  if (FolderOf(path).empty()) return FileError(kWorkingFolderName, ENOENT);
  return FileError(fileName, ENOENT);
}

}  // namespace dorvane
