// The platform's part of EndOutOfMemory (out_of_memory.h): calls that
// allocate nothing and take no lock of the C library. One file per platform
// (out_of_memory_end_posix.cpp, out_of_memory_end_windows.cpp).
#pragma once

#include <cstddef>

namespace dorvane {

// Writes the bytes to standard error unbuffered; failures are ignored.
void WriteToStandardErrorNow(const char* bytes, std::size_t size) noexcept;

// Ends the process with the status at once: no unwinding, no atexit
// handlers, no flushing of C streams.
[[noreturn]] void EndProcessNow(int status) noexcept;

// Blocks the calling thread until the process ends.
[[noreturn]] void WaitForTheEnd() noexcept;

}  // namespace dorvane
