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

// A run on 8 threads, and how many threads start before the refusal: 0
// refuses the first (the one that watches for Ctrl-C), later rows a thread
// of the computation (for Chudnovsky at some depth of the series, for
// Machin a thread of the first pass, or of the second where the machine
// has two CPUs and the passes are capped at them).
struct Refusal {
  const char* method;
  const char* digits;
  int starts;
};

class RefusedThread : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedThread, EndsTheRunWithAMessage) {
  const Refusal r = GetParam();
  const ScratchDirectory folder;
  ProcessOptions options;
  options.environment = {
      {"LD_PRELOAD", DORVANE_THREAD_START_SHIM},
      {"DORVANE_SHIM_THREAD_STARTS", std::to_string(r.starts)}};
  const ProcessResult run =
      RunProcess(kCli, {"--method", r.method, "--threads", "8", r.digits},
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

INSTANTIATE_TEST_SUITE_P(Starts, RefusedThread,
                         ::testing::Values(Refusal{"chudnovsky", "300000", 0},
                                           Refusal{"chudnovsky", "300000", 1},
                                           Refusal{"chudnovsky", "300000", 2},
                                           Refusal{"chudnovsky", "300000", 6},
                                           Refusal{"machin", "100000", 1},
                                           Refusal{"machin", "100000", 2}),
                         [](const auto& param) {
                           return std::string(param.param.method) +
                                  std::to_string(param.param.starts);
                         });

}  // namespace
}  // namespace dorvane::testing
