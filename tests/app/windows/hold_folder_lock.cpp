// Another copy of the program at work, for the window tests under Wine:
// takes the folder lock of its working folder, makes the file "held" once it
// has it, and lets go of it when a file "release" appears there.
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/folder_lock.h"

int main() {
  const dorvane::FolderLock lock;
  std::ofstream("held").close();
  while (!std::filesystem::exists("release")) Sleep(20);
  return 0;
}
