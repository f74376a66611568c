#include "files/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include "files/temporary_files.h"
#include "platform/atomic_replace.h"
#include "platform/file_error.h"
#include "platform/link_target.h"

namespace dorvane {

namespace {

// Distinguishes the temporary files of one process.
std::atomic<unsigned> temporaryCounter{0};

// The saves whose temporary file exists, linked through their objects, so
// that keeping the list allocates nothing.
std::mutex openFilesMutex;
AtomicFile* openFiles = nullptr;

}  // namespace

AtomicFile::AtomicFile(std::string fileName)
    : fileName_(std::move(fileName)),
      targetPath_(LinkTarget(fileName_)),
      oldPermissions_(ReplacedFilePermissions(targetPath_, fileName_)) {
  // Everything that can run out of memory comes before the file exists, so
  // that a failure leaves nothing behind.
  buffer_.reserve(kBufferSize);
  tempName_.reserve(targetPath_.size() + 48);
  // A new file gets the default permissions; a replacement starts private
  // and takes the old file's bits before it is moved. A name another writer
  // (or a crashed run) left behind is never reused.
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = TemporaryFileName(targetPath_, temporaryCounter++);
    error = CreateNewFile(tempName_, oldPermissions_.has_value(), file_);
    if (error != EEXIST) break;
  }
  if (error != 0) {
    done_ = true;  // nothing to remove
    if (error == ENOENT) throw MissingFolderError(tempName_, fileName_);
    throw FileError(fileName_, error);
  }
  Open();
  if (oldPermissions_) {
    try {
      SetPermissions(tempName_, *oldPermissions_, fileName_);
    } catch (...) {
      Discard();
      throw;
    }
  }
}

AtomicFile::~AtomicFile() {
  Discard();
  Close();
}

void AtomicFile::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    if (done_) Fail(EBADF);
    if (const int error = WriteAll(file_, bytes)) {
      Fail(error);
    }
    return;
  }
  buffer_.append(bytes);  // within the reserved capacity: no allocation
}

void AtomicFile::Flush() {
  if (done_) Fail(EBADF);
  if (const int error = WriteAll(file_, buffer_)) {
    Fail(error);
  }
  buffer_.clear();
}

void AtomicFile::Commit() {
  Flush();
  const NativeFile file = file_;
  file_ = kNoNativeFile;
  if (const int error = FlushAndClose(file)) Fail(error);
  if (const int error = ReplaceWith(tempName_, targetPath_)) Fail(error);
  done_ = true;
  Close();
}

void AtomicFile::Fail(int errorNumber) {
  Discard();
  throw FileError(fileName_, errorNumber);
}

void AtomicFile::Discard() noexcept {
  if (done_) return;
  done_ = true;
  if (file_ != kNoNativeFile) CloseNativeFile(file_);
  file_ = kNoNativeFile;
  RemoveFile(tempName_);
  Close();
}

void AtomicFile::Open() noexcept {
  const std::lock_guard lock(openFilesMutex);
  nextOpen_ = openFiles;
  if (nextOpen_ != nullptr) nextOpen_->previousOpen_ = this;
  openFiles = this;
  open_ = true;
}

void AtomicFile::Close() noexcept {
  const std::lock_guard lock(openFilesMutex);
  if (!open_) return;
  open_ = false;
  if (previousOpen_ != nullptr) {
    previousOpen_->nextOpen_ = nextOpen_;
  } else {
    openFiles = nextOpen_;
  }
  if (nextOpen_ != nullptr) nextOpen_->previousOpen_ = previousOpen_;
  previousOpen_ = nextOpen_ = nullptr;
}

void RemoveOpenTemporaryFiles() noexcept {
  const std::lock_guard lock(openFilesMutex);
  while (AtomicFile* save = openFiles) {
    if (save->file_ != kNoNativeFile) CloseNativeFile(save->file_);
    save->file_ = kNoNativeFile;
    save->done_ = true;
    RemoveFile(save->tempName_);
    openFiles = save->nextOpen_;
    save->open_ = false;
    save->previousOpen_ = save->nextOpen_ = nullptr;
  }
}

void WriteFileAtomically(const std::string& fileName,
                         std::string_view content) {
  AtomicFile file(fileName);
  file.Write(content);
  file.Commit();
}

std::vector<std::string> LinkedFolders(std::span<const char* const> fileNames) {
  std::vector<std::string> folders;
  for (const char* fileName : fileNames) {
    try {
      const std::string folder = FolderOf(LinkTarget(fileName));
      if (!folder.empty()) folders.push_back(folder);
    } catch (const FileError&) {
    }
  }
  return folders;
}

}  // namespace dorvane
