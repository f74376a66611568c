// dorvane-bench's command line: help, and the refusals that end it before
// it times anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/run_process.h"

namespace dorvane {
namespace {

using testing::RunProcess;

// The path comes from DORVANE_BENCH_PATH, a macro the build has to define as a string literal.
const std::string kBench = DORVANE_BENCH_PATH;

// The environment member stands last with a default, so a row that has nothing to say about the
// kernel can leave it out.
struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out;                              // a text standard output holds
  const char* err;                              // a text standard error holds
  const char* environment = "DORVANE_KERNEL=";  // as if unset
};

class BenchCommandLine : public ::testing::TestWithParam<CommandLine> {};

TEST_P(BenchCommandLine, EndsWithItsStatusAndSaysWhy) {
  const CommandLine& c = GetParam();
  // env takes its assignment before the program, so the row TwoRepeats runs as "env
  // DORVANE_KERNEL= <bench> 1 2". A DORVANE_KERNEL in the tester's own environment is thereby
  // overridden and cannot change a row's outcome.
  std::vector<std::string> args = {c.environment, kBench};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto result =
      RunProcess("/usr/bin/env", args, std::filesystem::temp_directory_path());
  EXPECT_EQ(result.exitStatus, c.status) << result.err;
  // Searching for an empty text finds it at position 0, so a row with "" here accepts whatever was
  // printed.
  EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  // The refusal rows give "" for standard output, which the search above would accept with text
  // present; this comparison is what holds them to printing nothing there.
  if (c.status != 0) {
    EXPECT_EQ(result.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BenchCommandLine,
    ::testing::Values(
        CommandLine{"HelpNamesJson", {"-h"}, 0, "--json", ""},
        CommandLine{"RepeatsZero",
                    {"0"},
                    2,
                    "",
                    "dorvane-bench: repeats must be a whole number of at "
                    "least 1, not '0'"},
        CommandLine{"RepeatsText", {"--json", "two"}, 2, "", "not 'two'"},
        CommandLine{"UnknownOptionAmongOthers",
                    {"--json", "--bogus", "1"},
                    2,
                    "",
                    "dorvane-bench: unknown option '--bogus'"},
        CommandLine{"TwoRepeats", {"1", "2"}, 2, "", "not also '2'"},
        CommandLine{"UnknownKernel",
                    {},
                    2,
                    "",
                    "dorvane-bench: DORVANE_KERNEL=no-such-kernel names no "
                    "kernel this machine runs",
                    "DORVANE_KERNEL=no-such-kernel"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dorvane
