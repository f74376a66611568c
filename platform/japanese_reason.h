// The system's reason for a failed file, as the window's Japanese boxes show
// it: in Japanese where the system has its text in Japanese, otherwise as
// the C library gives it (in English).
#pragma once

#include <string>

#include "platform/file_error.h"

namespace dorvane {

// Windows: the system's message for the error (FormatMessageW with the
// Japanese language), without its closing full stop, when the system has one
// in Japanese; elsewhere, and for a reason of the program's own (one that is
// not the C library's text for the error), error.reason() as it is.
std::string JapaneseReason(const FileError& error);

}  // namespace dorvane
