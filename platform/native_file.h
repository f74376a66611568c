// The few file calls the program's files need from the operating system,
// behind one interface. Each platform implements it in a file of its own
// (native_file_posix.cpp, native_file_windows.cpp); nothing above it knows
// which one was built. Names are UTF-8 on every platform. A call that can
// fail returns 0 or an errno value describing the failure, so that
// FileError reads the same everywhere.
#pragma once

#include <cstdint>
#include <string_view>

namespace dorvane {

// An open file of the platform: a file descriptor on POSIX, a HANDLE on
// Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoNativeFile = -1;

// Writes all of bytes to file, retrying after interruptions and short
// writes. Returns 0, or the errno value of the write that failed (EIO for a
// write that wrote nothing without an error); the bytes before it may have
// been written.
int WriteAll(NativeFile file, std::string_view bytes);

// Closes file; returns the error of the close.
int CloseNativeFile(NativeFile file) noexcept;

}  // namespace dorvane
