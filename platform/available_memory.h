// The memory a new computation can still have without pushing others out.
#pragma once

#include <cstdint>

namespace dorvane {

// The machine's available memory in bytes (MemAvailable of /proc/meminfo on
// Linux, ullAvailPhys of GlobalMemoryStatusEx on Windows); 0 when it cannot
// be read.
std::uint64_t AvailableMemoryBytes();

}  // namespace dorvane
