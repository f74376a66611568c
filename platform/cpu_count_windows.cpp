// Windows: the CPUs of the process's affinity mask (GetProcessAffinityMask,
// which covers the process's processor group); the hardware's count where
// the mask cannot be read.
#include <windows.h>

#include <bit>
#include <thread>

#include "platform/cpu_count.h"

namespace dorvane {

std::int32_t UsableCpuCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
      process != 0) {
    return static_cast<std::int32_t>(
        std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<std::int32_t>(cores);
}

}  // namespace dorvane
