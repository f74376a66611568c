// The program's version, as the build states it.
#pragma once

#include <string_view>

namespace dorvane {

// "major.minor.patch", the project version of the build.
std::string_view ProgramVersion();

}  // namespace dorvane
