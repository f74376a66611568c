#include "files/file_error.h"

#include <system_error>

namespace dorvane {

namespace {

std::string Describe(const std::string& fileName, int errorNumber) {
  // generic_category().message() is strerror's text without strerror's
  // shared buffer.
  return fileName + ": " + std::generic_category().message(errorNumber);
}

}  // namespace

FileError::FileError(const std::string& fileName, int errorNumber)
    : std::runtime_error(Describe(fileName, errorNumber)),
      fileName_(fileName),
      errorNumber_(errorNumber) {}

}  // namespace dorvane
