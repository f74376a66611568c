// POSIX: O_APPEND puts each write at the current end of the file, and
// flock() serialises appenders across processes (the lock goes with the
// open file description and is released by close, also when a process dies).
// A link is written through to the file it names, which keeps its
// permission bits; a name that is not a regular file is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_line.h"
#include "platform/file_error.h"
#include "platform/native_file.h"
#include "platform/regular_file_posix.h"

namespace dorvane {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

AppendedLine AppendWholeLine(const std::string& fileName, std::string_view line,
                             std::string_view headerOfEmptyFile) {
  const auto [descriptor, readable] = OpenToAppend([&](bool read) {
    return posix::OpenRegularFile(
        fileName, (read ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT, 0666,
        fileName);
  });
  const Descriptor file(descriptor);
  if (file.get() < 0) throw MissingFolderError(fileName, fileName);
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw FileError(fileName, errno);
  }
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) throw FileError(fileName, errno);

  int lastByte = readable ? -1 : '\n';
  if (readable && before.st_size > 0) {
    unsigned char last = 0;
    ssize_t n = 0;
    do {
      n = ::pread(file.get(), &last, 1, before.st_size - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw FileError(fileName, errno);
    if (n == 1) lastByte = last;
  }
  const auto sizeBefore = static_cast<std::uint64_t>(before.st_size);
  std::string text(BytesBeforeLine(sizeBefore, lastByte, headerOfEmptyFile));
  const AppendedLine where{sizeBefore, sizeBefore + text.size(),
                           sizeBefore + text.size() + line.size()};
  text += line;
  if (const int error = WriteAll(file.get(), text)) {
    // Holding the lock, nobody else has appended since: cutting back to the
    // old length removes exactly what this call wrote, if anything.
    struct stat after {};
    if (::fstat(file.get(), &after) == 0 && after.st_size != before.st_size) {
      [[maybe_unused]] const int cut = ::ftruncate(file.get(), before.st_size);
    }
    throw FileError(fileName, error);
  }
  return where;
}

}  // namespace dorvane
