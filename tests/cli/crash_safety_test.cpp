// Kills dorvane-cli 100000 with SIGKILL at many moments and checks that the
// files it keeps are always whole: kiroku.dat loads with every value, and
// pi.dat is either the complete old file or the complete new one. After the
// kills, one clean run leaves no temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/record_file.h"
#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The values of a record file of exactly ten "%d\r\n" lines, or nothing.
std::vector<long> ParseRecordFile(const std::string& bytes) {
  std::vector<long> values;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return {};
    values.push_back(std::stol(bytes.substr(at, end - at)));
    at = end + 2;
  }
  return values.size() == 10 ? values : std::vector<long>{};
}

TEST(CrashSafety, KilledRunsNeverLeaveAPartialFile) {
  const testing::ScratchDirectory scratch;
  const fs::path& dir = scratch.path();

  // The two complete result files: an older, shorter one and the one a
  // finished 100000-digit run writes.
  ASSERT_EQ(testing::RunProcess(kCli, {"10000"}, dir.string()).exitStatus, 0);
  const std::string oldResult = BytesOf(dir / "pi.dat");
  const auto fullStart = Clock::now();
  ASSERT_EQ(testing::RunProcess(kCli, {"100000"}, dir.string()).exitStatus, 0);
  const auto fullRun = Clock::now() - fullStart;
  const std::string newResult = BytesOf(dir / "pi.dat");
  ASSERT_EQ(newResult.size(), 111208u);

  // Every entry holds a value; the 100000-digit one is beaten by any run.
  const RecordTable oldRecords = {5,  10,  20,  40,  60,
                                  90, 120, 160, 200, 35999999};

  std::mt19937 random(20261215);
  const auto budget = std::chrono::seconds(60);
  const auto testStart = Clock::now();
  int kills = 0;
  int finished = 0;
  int newRecordsSeen = 0;
  int newResultsSeen = 0;
  while (Clock::now() - testStart < budget && kills + finished < 400) {
    testing::WriteBytes(dir / "pi.dat", oldResult);
    testing::WriteBytes(dir / "kiroku.dat", testing::RecordLines(oldRecords));
    // Half of the kills aim at the last fifth of the run, where the files
    // are written.
    const double fraction =
        (kills % 2 == 0)
            ? std::uniform_real_distribution<double>(0.0, 1.1)(random)
            : std::uniform_real_distribution<double>(0.8, 1.05)(random);
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        fullRun * fraction);

    const int pid = testing::StartProcess(kCli, {"100000"}, dir.string());
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool killed = WIFSIGNALED(status);
    if (killed) {
      ++kills;
    } else {
      ++finished;
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    const std::string result = BytesOf(dir / "pi.dat");
    ASSERT_TRUE(result == oldResult || result == newResult)
        << "pi.dat has " << result.size() << " bytes after a kill at "
        << delay.count() << " us";
    newResultsSeen += result == newResult;
    if (!killed) {
      EXPECT_TRUE(result == newResult) << "a finished run left the old pi.dat";
    }

    const std::vector<long> records =
        ParseRecordFile(BytesOf(dir / "kiroku.dat"));
    ASSERT_EQ(records.size(), 10u)
        << "kiroku.dat after a kill at " << delay.count() << " us";
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(records[i], oldRecords[i]);
    EXPECT_TRUE(records[9] == oldRecords[9] ||
                (records[9] >= 0 && records[9] < oldRecords[9]));
    newRecordsSeen += records[9] != oldRecords[9];
  }

  // Killed runs leave temporary files behind; the next run removes them,
  // along with the pai.dat of a run killed before its layout.
  ASSERT_EQ(testing::RunProcess(kCli, {"10000"}, dir.string()).exitStatus, 0);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp") || name == "pai.dat") left.push_back(name);
  }
  EXPECT_TRUE(left.empty())
      << left.size() << " files left, the first " << left.front();

  std::printf(
      "crash safety: %d runs killed, %d finished, in %.1f s (a full run took "
      "%.2f s); new pi.dat seen %d times, new record %d times\n",
      kills, finished,
      std::chrono::duration<double>(Clock::now() - testStart).count(),
      std::chrono::duration<double>(fullRun).count(), newResultsSeen,
      newRecordsSeen);
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace dorvane::testing
