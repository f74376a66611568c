// The C library's own converter to code page 932, as an independent check
// of the program's Shift-JIS bytes (tests/support/cp932_reference.h).
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "tests/support/cp932_reference.h"

namespace dorvane::testing {

// The CP932 bytes of utf8; fails the test when the converter is missing or
// refuses the text.
inline std::string IconvCp932(const std::string& utf8) {
  try {
    return Cp932Reference(utf8);
  } catch (const std::exception& failure) {
    ADD_FAILURE() << failure.what();
    return {};
  }
}

}  // namespace dorvane::testing
