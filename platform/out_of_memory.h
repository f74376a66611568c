// The end of a process whose memory ran out where nothing can be unwound:
// inside GMP, which cannot go on after a failed allocation (its manual: the
// allocation functions must not return without memory, and an exception
// through GMP has undefined results). The process says so on standard error,
// removes the temporary files of the saves under way (the files they would
// replace keep their old content: a save writes beside its file and renames
// over it) and ends with exit status 1 at once, without unwinding the
// stack, running atexit handlers or flushing C streams.
#pragma once

#include <cstddef>

namespace dorvane {

// Removes what the process must not leave behind; must not allocate.
using LastCleanUp = void (*)() noexcept;

// Sets the program's name for the message and the clean-up; called once at
// start-up, before the first computation.
void PrepareOutOfMemoryEnd(const char* programName, LastCleanUp cleanUp);

// Writes "<program name>: out of memory: <bytes> bytes could not be
// allocated", runs the clean-up and ends the process with exit status 1.
// Allocates nothing. When several threads run out at once, the first ends
// the process and the others wait for it.
[[noreturn]] void EndOutOfMemory(std::size_t bytes);

// The message, written into `out` (at least kOutOfMemoryMessageSize bytes)
// with a terminating zero; returns its length. A program name of more than
// 64 bytes is cut there. For EndOutOfMemory and its tests.
inline constexpr std::size_t kOutOfMemoryMessageSize = 160;
std::size_t OutOfMemoryMessage(const char* programName, std::size_t bytes,
                               char* out);

}  // namespace dorvane
