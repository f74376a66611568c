#include "files/regular_file.h"

namespace dorvane {

bool InputFile::Fill() {
  position_ = 0;
  length_ = ReadSome(buffer_.data(), buffer_.size());
  return length_ > 0;
}

}  // namespace dorvane
