// What makes two results comparable: the machine a run ran on, its
// operating system, the processors and memory the run had, and the clock
// that timed it. Every fact comes from the operating system (and hwloc for
// the cores on POSIX); a fact that cannot be read stays empty or 0.
#pragma once

#include <cstdint>
#include <string>

namespace dorvane {

struct MachineFacts {
  // The operating system as uname(2) names it: sysname ("Linux"), release
  // ("6.1.0-18-amd64") and version ("#1 SMP PREEMPT_DYNAMIC Debian ...").
  // On Windows: "Windows", major.minor.build from RtlGetVersion
  // ("10.0.19045") and the service pack text, often empty.
  std::string osName;
  std::string osRelease;
  std::string osVersion;
  // The logical processors this process may run on (its affinity), at
  // least 1: UsableCpuCount().
  std::int32_t logicalProcessors = 1;
  // The machine's physical cores, each counted once however many hardware
  // threads it has; 0 when unknown.
  std::int32_t physicalCores = 0;
  // The memory the operating system manages (MemTotal, ullTotalPhys).
  std::uint64_t installedMemoryBytes = 0;
  // The most memory this process has held resident since the run began
  // (ResetPeakResidentBytes), or, where the system cannot reset the mark
  // (Windows), since the process began.
  std::uint64_t peakResidentBytes = 0;
  // The clock that times the runs (std::chrono::steady_clock) by the
  // operating system's name for it, and its resolution in seconds.
  std::string timerName;
  double timerResolutionSeconds = 0;

  bool operator==(const MachineFacts&) const = default;
};

// The operating system's name and release, "Linux 6.1.0-18-amd64" (the
// name alone when the release is not known).
std::string OperatingSystemText(const MachineFacts& facts);

// All the facts, the peak resident memory as of now: gather them after the
// run they describe.
MachineFacts GatherMachineFacts();

// The most memory this process has held resident so far, in bytes: since
// the last ResetPeakResidentBytes, or since the process began.
std::uint64_t PeakResidentBytes();

// Starts the peak resident memory afresh from what the process holds now,
// so that a run's peak is its own, not that of an earlier run or of a
// toolkit's start-up. Linux resets its high-water mark (writing 5 to
// /proc/self/clear_refs); Windows cannot, and keeps the process's peak.
void ResetPeakResidentBytes();

// The facts each platform reads its own way (machine_facts_posix.cpp,
// machine_facts_windows.cpp), which GatherMachineFacts puts together.
// osName, osRelease and osVersion.
void ReadOperatingSystem(MachineFacts& facts);
// The machine's physical cores; 0 when unknown.
std::int32_t PhysicalCores();
// The memory the operating system manages, in bytes; 0 when unknown.
std::uint64_t InstalledMemoryBytes();
// timerName and timerResolutionSeconds.
void ReadTimer(MachineFacts& facts);

}  // namespace dorvane
