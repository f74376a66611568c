// dorvane-cli asked to stop (Ctrl-C, SIGTERM, a closed terminal) in the
// middle of its runs: it prints what was finished, says it was interrupted,
// exits with 128 + the signal's number, and leaves its files whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

std::size_t LineCount(const fs::path& path) {
  const std::string text = BytesOf(path);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Whether the process has not exited yet (a zombie has).
bool Running(pid_t pid) {
  const std::string stat = BytesOf("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() &&
         stat[end + 2] != 'Z';
}

// Whether the process catches the signal (its handlers are installed).
bool Catches(pid_t pid, int signal) {
  std::istringstream status(
      BytesOf("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

// Waits while the process runs until ready() holds, then sends it signal.
// After a limit far beyond any run's need it gives up and kills the process
// (the test then fails on its exit status).
void SignalWhen(pid_t pid, int signal, const std::function<bool()>& ready) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (Running(pid)) {
    if (ready()) {
      ::kill(pid, signal);
      return;
    }
    if (std::chrono::steady_clock::now() > limit) {
      ::kill(pid, SIGKILL);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The number of the process's threads.
int ThreadCount(pid_t pid) {
  std::istringstream status(
      BytesOf("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return 0;
}

struct SignalCase {
  const char* name;
  int signal;
  int exitStatus;
};

class Interrupted : public ::testing::TestWithParam<SignalCase> {
 protected:
  // dorvane-cli with args in dir; whileRunning is called with its process id
  // while it runs, to signal it.
  ProcessResult Run(const std::vector<std::string>& args,
                    std::function<void(pid_t)> whileRunning) const {
    ProcessOptions options;
    options.whileRunning = std::move(whileRunning);
    return RunProcess(kCli, args, dir.path().string(), options);
  }

  const ScratchDirectory dir;
};

// --repeat with --json: the finished runs' object is printed, and every
// finished run is in the files.
TEST_P(Interrupted, RepeatPrintsTheFinishedRunsAndKeepsTheFilesWhole) {
  const SignalCase& c = GetParam();
  const fs::path history = dir.path() / "pi-history.csv";
  const auto result =
      Run({"--repeat", "1000", "--json", "20000"}, [&](pid_t pid) {
        // The header and three runs.
        SignalWhen(pid, c.signal, [&] { return LineCount(history) >= 4; });
      });
  EXPECT_EQ(result.signal, 0);
  ASSERT_EQ(result.exitStatus, c.exitStatus) << result.err;
  // The spread's warning comes first when the machine was busy.
  EXPECT_TRUE(std::regex_match(
      result.err,
      std::regex("(dorvane-cli: warning: the total times spread [^\n]*\n)?"
                 "dorvane-cli: interrupted by " +
                 std::string(c.name) +
                 " after \\d+ of 1000 runs(; the run under way was abandoned "
                 "before it wrote its result)?\n")))
      << result.err;
  const nlohmann::json json = nlohmann::json::parse(result.out);
  const std::size_t runs = json.at("runs").size();
  EXPECT_GE(runs, 3u);
  EXPECT_LT(runs, 1000u);
  EXPECT_EQ(json.at("statistics").at("count"), runs);
  EXPECT_EQ(json.value("interrupted", false), true);
  // Every finished run, and nothing of the abandoned one.
  EXPECT_EQ(LineCount(history), runs + 1);
  EXPECT_EQ(fs::file_size(dir.path() / "pi.log"), 75 * runs);
  EXPECT_EQ(fs::file_size(dir.path() / "pi.dat"), 22248u);
  EXPECT_EQ(LineCount(dir.path() / "kiroku.dat"), 10u);
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

// A single run is abandoned before it writes anything, on one thread in
// Machin's passes (ten million digits: hours, stopped at once) or on two in
// Chudnovsky's series (a hundred million: minutes), from whichever thread
// notices the request first.
TEST_P(Interrupted, ARunUnderWayWritesNothing) {
  const SignalCase& c = GetParam();
  const struct {
    std::vector<std::string> args;
    std::function<bool(pid_t)> ready;
  } runs[] = {
      {{"--method", "machin", "10000000"},
       [&c](pid_t pid) { return Catches(pid, c.signal); }},
      // The series has begun once a second thread works on it.
      {{"--method", "chudnovsky", "--threads", "2", "100000000"},
       [](pid_t pid) { return ThreadCount(pid) >= 2; }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.args.front() + " " + run.args[1]);
    const auto result = Run(run.args, [&](pid_t pid) {
      SignalWhen(pid, c.signal, [&] { return run.ready(pid); });
    });
    EXPECT_EQ(result.signal, 0);
    ASSERT_EQ(result.exitStatus, c.exitStatus) << result.err;
    EXPECT_EQ(result.err, "dorvane-cli: interrupted by " + std::string(c.name) +
                              ": the computation was abandoned before it "
                              "wrote its result\n");
    for (const char* name : {"pi.dat", "pai.dat", "pi.log", "pi-history.csv"}) {
      EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    }
    EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
  }
}

// A stress test that cannot end on its own: the signal ends it with its
// summary, every thread's runs counted, and no file anywhere.
TEST_P(Interrupted, AStressTestPrintsItsSummary) {
  const SignalCase& c = GetParam();
  const auto result =
      Run({"--stress", "10h", "--threads", "2", "1000"}, [&](pid_t pid) {
        // Handlers in place, then a moment of runs.
        SignalWhen(pid, 0, [&] { return Catches(pid, c.signal); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(pid, c.signal);
      });
  EXPECT_EQ(result.signal, 0);
  ASSERT_EQ(result.exitStatus, c.exitStatus) << result.err;
  EXPECT_TRUE(std::regex_search(
      result.out,
      std::regex("^stress test: machin, 1000 digits, [0-9:]+, interrupted\n"
                 "thread 0: [0-9]+ runs?, 0 errors, [0-9.]+ runs/min\n"
                 "thread 1: [0-9]+ runs?, 0 errors, [0-9.]+ runs/min\n"
                 "all threads: [0-9]+ runs?, 0 errors\n$")))
      << result.out;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129}),
                         testing::RowName);

}  // namespace
}  // namespace dorvane::testing
