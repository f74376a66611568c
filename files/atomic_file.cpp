#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "files/file_error.h"
#include "files/file_io.h"

namespace dorvane {

namespace {

// Distinguishes the temporary files of one process.
std::atomic<unsigned> temporaryCounter{0};

// Flushes the directory entry of the rename to the disk. A failure here
// cannot be undone (the new content is already in place), so it is ignored.
void SyncDirectoryOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::string fileName) : fileName_(std::move(fileName)) {
  // Permissions as for a file created with fopen: 0666 less the umask.
  // O_EXCL never reuses a name another writer (or a crashed run) left behind.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp",
                  static_cast<long>(::getpid()), temporaryCounter++);
    tempName_ = fileName_ + suffix;
    fd_ = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    done_ = true;  // nothing to remove
    throw FileError(fileName_, error);
  }
  buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void AtomicFile::Flush() {
  if (done_) Fail(EBADF);
  if (const int error = WriteAll(fd_, buffer_)) Fail(error);
  buffer_.clear();
}

void AtomicFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (::rename(tempName_.c_str(), fileName_.c_str()) != 0) Fail(errno);
  done_ = true;
  SyncDirectoryOf(fileName_);
}

void AtomicFile::Fail(int errorNumber) {
  Discard();
  throw FileError(fileName_, errorNumber);
}

void AtomicFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tempName_.c_str());
}

void WriteFileAtomically(const std::string& fileName,
                         std::string_view content) {
  AtomicFile file(fileName);
  file.Write(content);
  file.Commit();
}

}  // namespace dorvane
