/*
 * Takes one snapshot of the machine by calling the platform's readers in turn, and words the
 * system's name for display.
 */
#include "platform/machine_facts.h"

#include "platform/cpu_count.h"

namespace dorvane {

MachineFacts GatherMachineFacts() {
  MachineFacts facts;
  ReadOperatingSystem(facts);
  facts.logicalProcessors = UsableCpuCount();
  facts.physicalCores = PhysicalCores();
  facts.installedMemoryBytes = InstalledMemoryBytes();
  facts.peakResidentBytes = PeakResidentBytes();
  ReadTimer(facts);
  return facts;
}

std::string OperatingSystemText(const MachineFacts& facts) {
  // An unread release leaves no trailing space: "Windows" alone.
  return facts.osRelease.empty() ? facts.osName
                                 : facts.osName + " " + facts.osRelease;
}

}  // namespace dorvane
