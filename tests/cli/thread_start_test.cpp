// dorvane-cli when the system refuses it a thread: the run ends with exit
// status 1 and a message that says so, never with an abort, and its files
// stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

class RefusedThread : public ::testing::TestWithParam<int> {};

// The row is how many threads start before the refusal: 0 refuses the
// first (the one that watches for Ctrl-C), later rows a thread of the
// computation at some depth of the series.
TEST_P(RefusedThread, EndsTheRunWithAMessage) {
  const ScratchDirectory folder;
  ProcessOptions options;
  options.environment = {
      {"LD_PRELOAD", DORVANE_THREAD_START_SHIM},
      {"DORVANE_SHIM_THREAD_STARTS", std::to_string(GetParam())}};
  const ProcessResult run =
      RunProcess(kCli, {"--method", "chudnovsky", "--threads", "8", "300000"},
                 folder.path().string(), options);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("dorvane-cli: cannot start a thread"),
            std::string::npos)
      << run.err;
  // Only the record file, which the run makes when it loads the records
  // before its computation; no result, log, history or temporary file.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    if (entry.path().filename() != "kiroku.dat") {
      ADD_FAILURE() << "left " << entry.path().filename();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedThread, ::testing::Values(0, 1, 2, 6));

}  // namespace
}  // namespace dorvane::testing
