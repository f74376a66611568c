// Checks the FileError a call raises: the file it names, its errno value and
// its text, which is the file's name and the system's words for that value.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file_error.h"

namespace dorvane::testing {

// For EXPECT_TRUE(RaisesFileError([&] { ... }, "pi.dat", EFBIG)).
template <class Call>
::testing::AssertionResult RaisesFileError(Call&& call,
                                           const std::string& fileName,
                                           int errorNumber) {
  const std::string text = fileName + ": " + std::strerror(errorNumber);
  try {
    call();
  } catch (const FileError& error) {
    if (error.fileName() == fileName && error.errorNumber() == errorNumber &&
        error.what() == text) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "raised \"" << error.what() << "\" naming \"" << error.fileName()
           << "\" with errno " << error.errorNumber() << ", not \"" << text
           << "\" with errno " << errorNumber;
  }
  return ::testing::AssertionFailure() << "no error raised";
}

}  // namespace dorvane::testing
