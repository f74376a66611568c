// Whether a stream is a terminal; one file per platform implements it.
#pragma once

#include <cstdio>

namespace dorvane::cli {

bool IsTerminal(std::FILE* stream);

}  // namespace dorvane::cli
