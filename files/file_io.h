// Reading and writing helpers shared by the program's files.
#pragma once

#include <string_view>

namespace dorvane {

// Writes all of bytes to the file descriptor fd, retrying after
// interruptions and short writes. Returns 0, or the errno value of the write
// that failed (EIO for a write that wrote nothing without an error); the
// bytes before it may have been written.
int WriteAll(int fd, std::string_view bytes);

}  // namespace dorvane
