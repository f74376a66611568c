// Opening the program's files. Only regular files are read or written: a
// directory, a named pipe, a device or a socket under one of the program's
// names is refused with an error naming the file, and no open ever waits for
// one (a plain open of a named pipe waits until the other end is opened).
// Symbolic links are followed, so a link to /dev/zero is a device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane {

// What a name that is not a regular file turned out to be.
enum class FileKind { kDirectory, kNamedPipe, kDevice, kSocket, kOther };

// Throws the FileError naming fileName, the program's name for the file, for
// a name that is not a regular file: the same text on every platform.
[[noreturn]] void ThrowNotRegular(const std::string& fileName, FileKind kind);

// A regular file open for reading, closed on destruction.
class InputFile {
 public:
  // Opens fileName for reading. Returns nothing when no file has the name
  // (a link to a missing file included). Throws FileError naming fileName
  // when it exists but cannot be opened, or is not a regular file.
  static std::optional<InputFile> Open(const std::string& fileName);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  ~InputFile();

  // The next byte (0 .. 255), or -1 at the end of the file. Reads in
  // blocks. Throws FileError naming the file on a read error.
  int Get() {
    if (position_ == length_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_++]);
  }
  // The next byte without taking it, or -1 at the end of the file.
  int Peek() {
    if (position_ == length_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[position_]);
  }
  // Takes the next bytes, at most one block of them; empty at the end of the
  // file. The view holds until the next call on the file.
  std::string_view GetBlock() {
    if (position_ == length_ && !Fill()) return {};
    const std::string_view block(buffer_.data() + position_,
                                 length_ - position_);
    position_ = length_;
    return block;
  }

  const std::string& fileName() const noexcept { return fileName_; }

 private:
  InputFile(std::string fileName, std::intptr_t handle)
      : fileName_(std::move(fileName)), handle_(handle) {}

  // Reads the next block; false at the end of the file.
  bool Fill();
  // Reads up to size bytes into buffer and returns how many were read; 0 at
  // the end of the file. Throws FileError naming the file.
  std::size_t ReadSome(char* buffer, std::size_t size);

  std::string fileName_;
  std::intptr_t handle_;  // -1 once moved from
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::array<char, 4096> buffer_;
};

}  // namespace dorvane
