// POSIX systems give their reasons in the C library's language only.
#include "platform/japanese_reason.h"

namespace dorvane {

std::string JapaneseReason(const FileError& error) { return error.reason(); }

}  // namespace dorvane
