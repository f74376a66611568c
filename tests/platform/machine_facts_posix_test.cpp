// The machine's facts against what the system's own tools and files say,
// read here independently: nproc, uname, /proc/meminfo, /proc/self/status
// and the processor topology in /sys.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/current_processor.h"
#include "platform/machine_facts.h"
#include "tests/support/system_readings.h"

namespace dorvane {
namespace {

using testing::CommandOutput;
using testing::FileField;

std::string ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(MachineFactsPosix, AreWhatUnameSays) {
  const MachineFacts facts = GatherMachineFacts();
  EXPECT_EQ(facts.osName, CommandOutput("uname -s"));
  EXPECT_EQ(facts.osRelease, CommandOutput("uname -r"));
  EXPECT_EQ(facts.osVersion, CommandOutput("uname -v"));
}

TEST(MachineFactsPosix, InstalledMemoryIsMemTotal) {
  EXPECT_EQ(GatherMachineFacts().installedMemoryBytes,
            FileField("/proc/meminfo", "MemTotal") * 1024);
}

TEST(MachineFactsPosix,
     LogicalProcessorsAreNprocsEvenWhenTheAffinityIsNarrowed) {
  EXPECT_EQ(UsableCpuCount(), std::stoi(CommandOutput("nproc")));

  // Only the processor the test runs on: nproc, started from this thread,
  // inherits the narrowed affinity.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
  const int processor = CurrentProcessor();
  ASSERT_GE(processor, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const int narrowed = UsableCpuCount();
  const std::string nproc = CommandOutput("nproc");
  EXPECT_EQ(CurrentProcessor(), processor);
  ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
  EXPECT_EQ(narrowed, 1);
  EXPECT_EQ(nproc, "1");
}

TEST(MachineFactsPosix, PhysicalCoresAreTheDistinctCoresInSys) {
  // One core per (package, core) pair, however many threads it runs.
  std::set<std::pair<std::string, std::string>> cores;
  for (const auto& entry :
       std::filesystem::directory_iterator("/sys/devices/system/cpu")) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || !name.starts_with("cpu") ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    const auto topology = entry.path() / "topology";
    if (!std::filesystem::exists(topology / "core_id")) continue;
    cores.emplace(ReadLine(topology / "physical_package_id"),
                  ReadLine(topology / "core_id"));
  }
  if (cores.empty()) GTEST_SKIP() << "no processor topology in /sys";
  EXPECT_EQ(GatherMachineFacts().physicalCores,
            static_cast<std::int32_t>(cores.size()));
}

TEST(MachineFactsPosix, PeakResidentMemoryIsTheHighWaterMark) {
  // getrusage and /proc read the kernel's per-processor page counters with
  // different care: they may differ by the counters' batches, a few pages
  // for each processor.
  constexpr unsigned long long kSlack = 4 << 20;
  const unsigned long long before =
      FileField("/proc/self/status", "VmHWM") * 1024;
  const std::uint64_t peak = PeakResidentBytes();
  const unsigned long long after =
      FileField("/proc/self/status", "VmHWM") * 1024;
  EXPECT_GE(peak + kSlack, before);
  EXPECT_LE(peak, after + kSlack);
}

TEST(MachineFactsPosix, TheTimerIsTheMonotonicClock) {
  const MachineFacts facts = GatherMachineFacts();
  EXPECT_EQ(facts.timerName, "steady_clock (CLOCK_MONOTONIC)");
  timespec resolution{};
  ASSERT_EQ(clock_getres(CLOCK_MONOTONIC, &resolution), 0);
  EXPECT_DOUBLE_EQ(facts.timerResolutionSeconds,
                   resolution.tv_sec + resolution.tv_nsec * 1e-9);
}

// A run's peak is its own: memory held and given back before the reset
// does not count, memory held after it does.
TEST(MachineFactsPosix, ThePeakStartsAfreshAtAReset) {
  constexpr std::size_t kHeld = 256 << 20;
  const auto hold = [] {
    std::vector<unsigned char> held(kHeld);
    for (std::size_t i = 0; i < held.size(); i += 512) {
      held[i] = static_cast<unsigned char>(i >> 9);
    }
    return held[512];
  };
  EXPECT_EQ(hold(), 1);  // held and given back to the system
  ASSERT_GE(PeakResidentBytes(), kHeld);
  ResetPeakResidentBytes();
  const unsigned long long resident =
      FileField("/proc/self/status", "VmRSS") * 1024;
  EXPECT_LT(PeakResidentBytes(), resident + kHeld / 2);
  EXPECT_EQ(hold(), 1);
  EXPECT_GE(PeakResidentBytes(), kHeld);
}

}  // namespace
}  // namespace dorvane
