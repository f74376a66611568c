// Whether a stream is a terminal (a console on Windows), for output meant
// only for a person watching; one file per platform implements it.
#pragma once

#include <cstdio>

namespace dorvane {

bool IsTerminal(std::FILE* stream);

}  // namespace dorvane
