// The dorvane-cli these tests start: the one built with them.
#pragma once

#include <string>

namespace dorvane::testing {

inline const std::string kCli = DORVANE_CLI_PATH;
// The same program with the test seams that read the environment
// (cli/test_seams.h); the program itself has none.
inline const std::string kCliWithSeams = DORVANE_CLI_SEAMS_PATH;

}  // namespace dorvane::testing
