// Four dorvane-cli runs at once in one folder, ten rounds: every best time a
// run reports is in kiroku.dat afterwards, pi.dat is always one complete
// result, and no run reports success for a result of another digit count.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 4;
constexpr int kRounds = 10;
constexpr std::size_t kLogLineSize = 75;

// The whole number under key in a JSON object, or -2 when it is missing or
// null.
long JsonNumber(const std::string& json, const std::string& key) {
  const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
  if (!object.is_object() || !object.contains(key) ||
      !object[key].is_number_integer()) {
    return -2;
  }
  return object[key].get<long>();
}

// The entries of a record file of ten "%d\r\n" lines.
std::vector<long> RecordEntries(const std::string& bytes) {
  std::vector<long> entries;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    entries.push_back(std::stol(bytes.substr(at, end - at)));
    at = end + 2;
  }
  return entries;
}

TEST(Concurrency, FourRunsAtOnceKeepEveryRecordAndOneWholeResult) {
  // The complete pi.dat of each digit count, from runs one at a time.
  std::array<std::string, kRuns> results;
  for (int p = 0; p < kRuns; ++p) {
    const ScratchDirectory alone;
    const std::string digits = std::to_string((p + 1) * 10000);
    ASSERT_EQ(RunProcess(kCli, {digits}, alone.path().string()).exitStatus, 0);
    results[static_cast<std::size_t>(p)] = BytesOf(alone.path() / "pi.dat");
  }

  const ScratchDirectory dir;
  std::size_t logSize = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::array<ProcessResult, kRuns> outcomes;
    std::vector<std::thread> runs;
    for (int p = 0; p < kRuns; ++p) {
      runs.emplace_back([&, p] {
        outcomes[static_cast<std::size_t>(p)] =
            RunProcess(kCli, {"--json", std::to_string((p + 1) * 10000)},
                       dir.path().string());
      });
    }
    for (std::thread& run : runs) run.join();

    const std::vector<long> records =
        RecordEntries(BytesOf(dir.path() / "kiroku.dat"));
    ASSERT_EQ(records.size(), 10u);
    for (int p = 0; p < kRuns; ++p) {
      const ProcessResult& outcome = outcomes[static_cast<std::size_t>(p)];
      ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
      EXPECT_EQ(JsonNumber(outcome.out, "digits"), (p + 1) * 10000);
      const long best = JsonNumber(outcome.out, "best_seconds");
      ASSERT_GE(best, 0) << outcome.out;
      const long stored = records[static_cast<std::size_t>(p)];
      EXPECT_TRUE(stored >= 0 && stored <= best)
          << "run " << p << " reported " << best << ", kiroku.dat holds "
          << stored;
    }

    // One log line per run, whole; the last of them names the result that
    // pi.dat holds.
    const std::string log = BytesOf(dir.path() / "pi.log");
    ASSERT_EQ(log.size(), logSize + kRuns * kLogLineSize);
    std::array<int, kRuns> linesOfCount{};
    for (std::size_t at = logSize; at < log.size(); at += kLogLineSize) {
      const int digits = std::stoi(log.substr(at, 8));
      ASSERT_TRUE(digits % 10000 == 0 && digits >= 10000 &&
                  digits <= kRuns * 10000)
          << log.substr(at, kLogLineSize);
      ++linesOfCount[static_cast<std::size_t>(digits / 10000 - 1)];
    }
    EXPECT_EQ(linesOfCount, (std::array<int, kRuns>{1, 1, 1, 1}));
    const int lastDigits = std::stoi(log.substr(log.size() - kLogLineSize, 8));
    EXPECT_EQ(BytesOf(dir.path() / "pi.dat"),
              results[static_cast<std::size_t>(lastDigits / 10000 - 1)]);
    logSize = log.size();

    const std::vector<std::string> expected = {"kiroku.dat", "pi-history.csv",
                                               "pi-history.digest", "pi.dat",
                                               "pi.log"};
    EXPECT_EQ(DirectoryEntries(dir.path()), expected);
  }
}

// While another process holds the folder, a run waits, says so once on
// standard error, and touches no file; it runs when the folder is free.
TEST(Concurrency, ASecondRunWaitsAndSaysSoOnce) {
  const ScratchDirectory dir;
  const std::string script =
      "exec 9<.; flock -x 9 || exit 3\n"
      // The run must not inherit the lock holder's descriptor.
      "'" +
      kCli +
      "' 10000 >out 2>err 9<&- & run=$!\n"
      "until grep -q waiting err; do sleep 0.01; done\n"
      "ls\n"
      "exec 9<&-\n"
      "wait $run; echo \"status $?\"\n";
  const ProcessResult result =
      RunProcess("/bin/bash", {"-c", script}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Listed while waiting: only the shell's own two files.
  EXPECT_EQ(result.out, "err\nout\nstatus 0\n");
  EXPECT_EQ(BytesOf(dir.path() / "err"),
            "dorvane-cli: waiting for the computation running in this folder "
            "to finish\n");
  EXPECT_EQ(BytesOf(dir.path() / "pi.dat").size(), 11128u);
}

// --plot reads what a run writes and writes a file: it waits for the run
// in its folder like another run, and draws once the folder is free.
TEST(Concurrency, APlotWaitsForTheRunInItsFolder) {
  const ScratchDirectory dir;
  const std::string script =
      "exec 9<.; flock -x 9 || exit 3\n"
      "'" +
      kCli +
      "' --plot picture.svg >out 2>err 9<&- & plot=$!\n"
      "until grep -q waiting err; do sleep 0.01; done\n"
      "ls\n"
      "exec 9<&-\n"
      "wait $plot; echo \"status $?\"\n";
  const ProcessResult result =
      RunProcess("/bin/bash", {"-c", script}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "err\nout\nstatus 0\n");
  EXPECT_EQ(BytesOf(dir.path() / "err"),
            "dorvane-cli: waiting for the computation running in this folder "
            "to finish\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "picture.svg"));
}

// Two folders share kiroku.dat through a link: runs in both at once keep
// each other's records, since each run also locks the folder where the file
// it saves lies.
TEST(Concurrency, FoldersSharingTheRecordFileKeepEveryRecord) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const ScratchDirectory dir;
    const fs::path a = dir.path() / "sA";
    const fs::path b = dir.path() / "sB";
    fs::create_directories(a);
    fs::create_directories(b);
    fs::create_symlink("../sA/kiroku.dat", b / "kiroku.dat");
    std::array<ProcessResult, 2> outcomes;
    std::thread first(
        [&] { outcomes[0] = RunProcess(kCli, {"10000"}, a.string()); });
    std::thread second(
        [&] { outcomes[1] = RunProcess(kCli, {"20000"}, b.string()); });
    first.join();
    second.join();
    ASSERT_EQ(outcomes[0].exitStatus, 0) << outcomes[0].err;
    ASSERT_EQ(outcomes[1].exitStatus, 0) << outcomes[1].err;
    const std::vector<long> records = RecordEntries(BytesOf(a / "kiroku.dat"));
    ASSERT_EQ(records.size(), 10u);
    EXPECT_GE(records[0], 0) << "the record of the run in sA is lost";
    EXPECT_GE(records[1], 0) << "the record of the run in sB is lost";
    EXPECT_TRUE(fs::is_symlink(b / "kiroku.dat"));
  }
}

}  // namespace
}  // namespace dorvane::testing
