/*
 * Asks Windows for the physical memory now available.
 */
#include <windows.h>

#include "platform/available_memory.h"

namespace dorvane {

std::uint64_t AvailableMemoryBytes() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless dwLength is set first.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys;
}

}  // namespace dorvane
