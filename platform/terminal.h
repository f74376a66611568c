// Whether a stream is a terminal (a console on Windows), for output meant
// only for a person watching, and how wide it is; one file per platform
// implements it.
#pragma once

#include <cstdio>
#include <optional>

namespace dorvane {

bool IsTerminal(std::FILE* stream);

// The columns of the terminal the stream shows on; nothing when it is not
// a terminal or does not say.
std::optional<int> TerminalColumns(std::FILE* stream);

}  // namespace dorvane
