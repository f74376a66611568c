// What the POSIX implementations of files/ share: the one way they open a
// file by name.
#pragma once

#include <sys/types.h>

#include <string>

namespace dorvane::posix {

// Opens path with flags (O_CLOEXEC is added) and mode, without ever waiting:
// the open is non-blocking, and the file's type is checked before it is used.
// Returns the descriptor, in blocking mode again; or -1 with errno ENOENT
// when path does not exist (with O_CREAT: its folder does not). Every other
// failure throws FileError naming fileName, the program's name for the file;
// a directory, named pipe, device or socket is refused.
int OpenRegularFile(const std::string& path, int flags, mode_t mode,
                    const std::string& fileName);

// Throws the FileError naming fileName for a name whose type (st_mode) is not
// that of a regular file: a directory, named pipe, device or socket.
[[noreturn]] void ThrowNotRegular(const std::string& fileName, mode_t mode);

}  // namespace dorvane::posix
