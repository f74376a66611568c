// POSIX (Linux): uname(2), hwloc for the cores,
// /proc/meminfo, /proc/self/status and clear_refs for the peak memory
// (getrusage(2) where they are missing) and clock_getres(2).
#include <hwloc.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine_facts.h"
#include "platform/meminfo_posix.h"

namespace dorvane {

// The cores hwloc finds, those the process may not use included: the
// machine's count, not the container's share.
std::int32_t PhysicalCores() {
  hwloc_topology_t topology = nullptr;
  if (hwloc_topology_init(&topology) != 0) return 0;
  std::int32_t cores = 0;
  if (hwloc_topology_set_flags(topology,
                               HWLOC_TOPOLOGY_FLAG_INCLUDE_DISALLOWED) == 0 &&
      hwloc_topology_load(topology) == 0) {
    const int count = hwloc_get_nbobjs_by_type(topology, HWLOC_OBJ_CORE);
    if (count > 0) cores = count;
  }
  hwloc_topology_destroy(topology);
  return cores;
}

std::uint64_t InstalledMemoryBytes() { return MemInfoBytes("MemTotal"); }

std::uint64_t PeakResidentBytes() {
  // The high-water mark that ResetPeakResidentBytes resets; getrusage's
  // keeps the peaks of the threads that have ended.
  if (const std::uint64_t mark = MemInfoBytes("VmHWM", "/proc/self/status")) {
    return mark;
  }
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0) return 0;
  // Linux gives kilobytes (1024 bytes).
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

void ResetPeakResidentBytes() {
  // Linux 4.0 and later; an older kernel, or a /proc that refuses, keeps
  // the process's peak.
  std::ofstream("/proc/self/clear_refs") << "5";
}

void ReadOperatingSystem(MachineFacts& facts) {
  utsname names{};
  if (uname(&names) == 0) {
    facts.osName = names.sysname;
    facts.osRelease = names.release;
    facts.osVersion = names.version;
  }
}

void ReadTimer(MachineFacts& facts) {
  // libstdc++'s steady_clock reads CLOCK_MONOTONIC.
  facts.timerName = "steady_clock (CLOCK_MONOTONIC)";
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) == 0) {
    facts.timerResolutionSeconds =
        static_cast<double>(resolution.tv_sec) +
        static_cast<double>(resolution.tv_nsec) * 1e-9;
  }
}

}  // namespace dorvane
