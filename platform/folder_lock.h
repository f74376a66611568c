// One computation at a time in a folder. A run loads the record table at its
// start and saves it at its end, and its files have fixed names: two runs at
// once would lose each other's records and read each other's "pai.dat".
// The lock is advisory: it holds off other copies of this program only.
//
// The lock belongs to the files that a run replaces, which lie in the folder
// where their names finally lead: a run whose "kiroku.dat" is a link into
// another folder locks that folder too, so that it waits for a run there.
// Every holder takes its folders in one order (by their identity on the
// system), so two runs that need the same folders never wait for each other
// in a circle; a folder reached by two spellings (or links) is one folder.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_error.h"

namespace dorvane {

// Holds the lock of the current working folder, and of the other folders
// given, while it lives. The lock goes with the process: it is released when
// the holder ends in any way, killed included.
class FolderLock {
 public:
  // Takes the locks, waiting as long as another process holds one. Calls
  // onWait once, before waiting, when a lock is taken; not at all when they
  // are free. otherFolders are paths of folders (UTF-8, "" for the working
  // folder); one that does not exist is passed over (there is nothing in it
  // to replace, and a save there fails naming its file). Throws FileError
  // naming the folder (the working folder by kWorkingFolderName, another by
  // its path) when a lock cannot be taken at all.
  explicit FolderLock(const std::function<void()>& onWait = {},
                      std::span<const std::string> otherFolders = {});
  ~FolderLock();

  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  std::vector<std::intptr_t> handles_;  // in the order they were taken
};

}  // namespace dorvane
