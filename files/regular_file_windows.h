// What the Windows implementations of files/ share: the one way they open a
// file by name.
#pragma once

#include <windows.h>

#include <string>

namespace dorvane::windows {

// Opens the file at path (UTF-8) with access and disposition (OPEN_EXISTING,
// OPEN_ALWAYS) as CreateFileW does, without ever waiting on what it opens,
// and checks what was opened. Links are followed. Returns the handle; or
// INVALID_HANDLE_VALUE when nothing has the name (or its folder does not
// exist). Every other failure throws FileError naming fileName, the
// program's name for the file; a directory, named pipe or device is refused
// with the same text as on POSIX.
HANDLE OpenRegularFile(const std::string& path, DWORD access, DWORD disposition,
                       const std::string& fileName);

}  // namespace dorvane::windows
