// Reading and writing helpers shared by the program's files.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

namespace dorvane {

// Closes a C stream when its owner lets go of it.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// A C stream opened for reading, closed when it goes out of scope.
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// Writes all of bytes to the file descriptor fd, retrying after
// interruptions and short writes. Returns 0, or the errno value of the write
// that failed (EIO for a write that wrote nothing without an error); the
// bytes before it may have been written.
int WriteAll(int fd, std::string_view bytes);

}  // namespace dorvane
