#include "files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "files/file_error.h"
#include "files/file_io.h"
#include "files/link_target.h"
#include "files/regular_file_posix.h"
#include "files/temporary_files.h"

namespace dorvane {

namespace {

// Distinguishes the temporary files of one process.
std::atomic<unsigned> temporaryCounter{0};

// Flushes the folder entry of the rename to the disk. A failure here cannot
// be undone (the new content is already in place), so it is ignored.
void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

AtomicFile::AtomicFile(std::string fileName)
    : fileName_(std::move(fileName)),
      targetPath_(LinkTarget(fileName_)),
      oldPermissions_(ReplacedFilePermissions(targetPath_, fileName_)) {
  // Everything that can run out of memory comes before the file exists, so
  // that a failure leaves nothing behind.
  buffer_.reserve(kBufferSize);
  tempName_.reserve(targetPath_.size() + 48);
  // A new file gets 0666 less the umask, as fopen gives it; a replacement
  // starts private and takes the old file's bits before it is renamed.
  // O_EXCL never reuses a name another writer (or a crashed run) left behind.
  const mode_t mode = oldPermissions_ ? 0600 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = TemporaryFileName(targetPath_, temporaryCounter++);
    fd_ = ::open(tempName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 mode);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    done_ = true;  // nothing to remove
    throw FileError(fileName_, error);
  }
  if (oldPermissions_) {
    try {
      SetPermissions(tempName_, *oldPermissions_, fileName_);
    } catch (...) {
      Discard();
      throw;
    }
  }
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    if (done_) Fail(EBADF);
    if (const int error = WriteAll(fd_, bytes)) {
      Fail(error);
    }
    return;
  }
  buffer_.append(bytes);  // within the reserved capacity: no allocation
}

void AtomicFile::Flush() {
  if (done_) Fail(EBADF);
  if (const int error = WriteAll(fd_, buffer_)) {
    Fail(error);
  }
  buffer_.clear();
}

void AtomicFile::Commit() {
  Flush();
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  if (::rename(tempName_.c_str(), targetPath_.c_str()) != 0) Fail(errno);
  done_ = true;
  SyncFolderOf(targetPath_);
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
