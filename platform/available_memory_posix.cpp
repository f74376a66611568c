/*
 * Answers with the MemAvailable entry, as MemInfoBytes reads it.
 */
#include "platform/available_memory.h"
#include "platform/meminfo_posix.h"

namespace dorvane {

std::uint64_t AvailableMemoryBytes() { return MemInfoBytes("MemAvailable"); }

}  // namespace dorvane
