/*
 * Hands an open file from one InputFile to another and refills the read buffer from its start.
 */
#include "files/regular_file.h"

namespace dorvane {

InputFile::InputFile(InputFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      handle_(other.handle_),
      position_(other.position_),
      length_(other.length_),
      buffer_(other.buffer_) {
  // The destructor skips -1, so only the new owner closes the handle.
  other.handle_ = -1;
}

bool InputFile::Fill() {
  position_ = 0;
  length_ = ReadSome(buffer_.data(), buffer_.size());
  return length_ > 0;
}

}  // namespace dorvane
