// The machine's facts as every platform must give them: plausible values,
// a peak that sees memory the test holds, the processor a thread runs on.
#include "platform/machine_facts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/current_processor.h"

namespace dorvane {
namespace {

TEST(MachineFacts, AreAllThere) {
  const MachineFacts facts = GatherMachineFacts();
  EXPECT_FALSE(facts.osName.empty());
  EXPECT_FALSE(facts.osRelease.empty());
  EXPECT_GE(facts.logicalProcessors, 1);
  EXPECT_EQ(facts.logicalProcessors, UsableCpuCount());
  EXPECT_GE(facts.physicalCores, 1);
  EXPECT_GT(facts.installedMemoryBytes, 0u);
  EXPECT_GT(facts.peakResidentBytes, 0u);
  EXPECT_LE(facts.peakResidentBytes, facts.installedMemoryBytes);
  EXPECT_FALSE(facts.timerName.empty());
  // Any clock fine enough to time a run: between a picosecond and a
  // millisecond.
  EXPECT_GE(facts.timerResolutionSeconds, 1e-12);
  EXPECT_LE(facts.timerResolutionSeconds, 1e-3);
}

TEST(MachineFacts, PeakResidentMemorySeesMemoryInUse) {
  constexpr std::size_t kHeld = 64 << 20;
  std::vector<unsigned char> held(kHeld);
  // Every page written, so that every page is resident.
  for (std::size_t i = 0; i < held.size(); i += 512) {
    held[i] = static_cast<unsigned char>(i >> 9);
  }
  EXPECT_GE(PeakResidentBytes(), kHeld);
  EXPECT_EQ(held[512], 1);
}

TEST(CurrentProcessor, IsOneTheProcessMayUse) {
  const std::int32_t processor = CurrentProcessor();
  EXPECT_GE(processor, 0);
  // Numbers can have gaps, but never beyond the machine's largest count.
  EXPECT_LT(processor, 64 * 1024);
}

}  // namespace
}  // namespace dorvane
