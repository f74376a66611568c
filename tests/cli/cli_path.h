// The dorvane-cli these tests start: the one built with them.
#pragma once

#include <string>

namespace dorvane::testing {

inline const std::string kCli = DORVANE_CLI_PATH;

}  // namespace dorvane::testing
