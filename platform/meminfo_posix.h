// One figure of Linux's /proc/meminfo, for the files of this folder that
// tell the machine's memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace dorvane {

// The line "<key>:   20123456 kB" of /proc/meminfo (or of another file of
// /proc written the same way, such as /proc/self/status), in bytes; 0 when
// the file or the line is missing.
inline std::uint64_t MemInfoBytes(std::string_view key,
                                  const char* file = "/proc/meminfo") {
  std::ifstream meminfo(file);
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string unit;
    std::uint64_t kibibytes = 0;
    if (fields >> name >> kibibytes >> unit && unit == "kB" &&
        name.size() == key.size() + 1 && name.starts_with(key) &&
        name.back() == ':') {
      return kibibytes * 1024;
    }
  }
  return 0;
}

}  // namespace dorvane
