// A GoogleTest fixture for tests of the program's files: every test runs in
// a fresh current directory of its own.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace dorvane::testing {

class ScratchDirectoryTest : public ::testing::Test {
 private:
  CurrentScratchDirectory directory_;
};

}  // namespace dorvane::testing
