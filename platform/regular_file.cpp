/*
 * Platform-neutral half of reading regular files: it words the refusals and refills InputFile's
 * block through the platform's ReadSome.
 */
#include "platform/regular_file.h"

#include <cerrno>

#include "platform/file_error.h"

namespace dorvane {

void ThrowNotRegular(const std::string& fileName, FileKind kind) {
  if (kind == FileKind::kDirectory) throw FileError(fileName, EISDIR);
  const char* what = kind == FileKind::kNamedPipe ? "a named pipe"
                     : kind == FileKind::kDevice  ? "a device"
                     : kind == FileKind::kSocket  ? "a socket"
                                                  : "not a file";
  throw FileError(fileName, EINVAL,
                  std::string("not a regular file but ") + what);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      handle_(other.handle_),
      position_(other.position_),
      length_(other.length_),
      buffer_(other.buffer_) {
  // The destructor skips -1, so only the new object closes the file.
  other.handle_ = -1;
}

// Overwrites the block, so callers first use up position_ to length_. At the end both are 0, and
// the next Get or Peek reads again.
bool InputFile::Fill() {
  position_ = 0;
  length_ = ReadSome(buffer_.data(), buffer_.size());
  return length_ > 0;
}

}  // namespace dorvane
