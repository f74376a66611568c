// Replacing a file without ever leaving it half written.
//
// The new content goes to a temporary file beside the target (same
// folder, so the rename cannot cross file systems), is flushed to the disk
// and then moved over the target in one step (platform/atomic_replace.h). Until
// the move, the target keeps its old bytes; if any step fails, the temporary
// file is removed and the target is left exactly as it was.
//
// A name that is a symbolic link is replaced where the link leads: the link
// stays a link. The new file keeps the permission bits of the old one. A
// hard link is not kept: the other names keep the old content.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_file.h"
#include "platform/permissions.h"

namespace dorvane {

// One replacement of fileName in progress. Bytes are buffered and written to
// the temporary file as the buffer fills; Commit() makes them the content of
// fileName. Destroying an uncommitted AtomicFile removes the temporary file
// and leaves fileName untouched. Every failure throws FileError naming
// fileName, and so does a fileName that leads to something other than a
// regular file (a directory, a named pipe, a device), which is never
// replaced.
class AtomicFile {
 public:
  // Creates the temporary file beside the file that fileName leads to.
  explicit AtomicFile(std::string fileName);
  ~AtomicFile();

  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Put(char byte) {
    buffer_.push_back(byte);
    if (buffer_.size() >= kBufferSize) Flush();
  }

  // Writes what is buffered, flushes to the disk, closes and moves the
  // temporary file over the target. Call at most once; after a failure the
  // object is spent.
  void Commit();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void Flush();
  [[noreturn]] void Fail(int errorNumber);
  void Discard() noexcept;
  // The list of the saves whose temporary file exists
  // (RemoveOpenTemporaryFiles).
  void Open() noexcept;
  void Close() noexcept;
  friend void RemoveOpenTemporaryFiles() noexcept;

  std::string fileName_;
  std::string targetPath_;  // where fileName_ leads
  std::optional<PermissionBits> oldPermissions_;
  std::string tempName_;
  std::string buffer_;
  NativeFile file_ = kNoNativeFile;
  bool done_ = false;
  AtomicFile* previousOpen_ = nullptr;
  AtomicFile* nextOpen_ = nullptr;
  bool open_ = false;
};

// Removes the temporary file of every save of the process under way (every
// AtomicFile neither committed nor discarded), closing it first: Windows
// removes no open file. The files the saves would replace keep their old
// content. For an end of the process that unwinds nothing
// (platform/out_of_memory.h): allocates nothing, and leaves the saves'
// objects spent; the threads that write them may still be running.
void RemoveOpenTemporaryFiles() noexcept;

// Replaces the content of fileName with content, as AtomicFile does.
// Throws FileError naming fileName.
void WriteFileAtomically(const std::string& fileName, std::string_view content);

// The folders outside the working folder where saves of fileNames write,
// that is where links among those names lead, for a FolderLock to hold
// (platform/folder_lock.h). A name whose link cannot be followed is left
// out: its save fails and says so itself.
std::vector<std::string> LinkedFolders(std::span<const char* const> fileNames);

}  // namespace dorvane
