#include <fstream>
#include <sstream>
#include <string>

#include "platform/available_memory.h"

namespace dorvane {

// "MemAvailable:   20123456 kB" from /proc/meminfo, in bytes.
std::uint64_t AvailableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    std::string unit;
    std::uint64_t kibibytes = 0;
    if (fields >> key >> kibibytes >> unit && key == "MemAvailable:" &&
        unit == "kB") {
      return kibibytes * 1024;
    }
  }
  return 0;
}

}  // namespace dorvane
