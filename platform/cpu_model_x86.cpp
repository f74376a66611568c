// x86: the brand string of CPUID leaves 0x80000002..4, the same on every
// operating system (<cpuid.h> comes with GCC and Clang, MinGW included).
#include <cpuid.h>

#include <cstring>

#include "platform/cpu_model.h"

namespace dorvane {

std::string CpuModelName() {
  if (__get_cpuid_max(0x80000000u, nullptr) < 0x80000004u) return "unknown";
  char brand[49] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    unsigned registers[4] = {};
    __get_cpuid(0x80000002u + leaf, &registers[0], &registers[1], &registers[2],
                &registers[3]);
    std::memcpy(brand + leaf * 16, registers, sizeof registers);
  }
  std::string name(brand);
  const auto first = name.find_first_not_of(' ');
  if (first == std::string::npos) return "unknown";
  const auto last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

}  // namespace dorvane
