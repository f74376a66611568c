// dorvane-cli computing by Chudnovsky's series, as a process: every digit of
// pi.dat against MPFR's, the method in the fifth line, the JSON and the
// history, no record, and the refusal of a run too large for the memory.
#include "engine/chudnovsky/chudnovsky.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "files/run_history.h"
#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/digits_on_threads.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class ChudnovskyDigits : public ::testing::TestWithParam<DigitsOnThreads> {};

// Five lines, every digit of pi.dat true, logged and in the history with
// its method, never in kiroku.dat (10000 is one of the ten counts).
TEST_P(ChudnovskyDigits, EveryDigitOfPiDatIsTrue) {
  const DigitsOnThreads c = GetParam();
  ScratchDirectory dir;
  const auto result =
      RunProcess(kCli,
                 {"--method", "chudnovsky", "--threads",
                  std::to_string(c.threads), std::to_string(c.digits)},
                 dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_TRUE(lines[0].starts_with("計算開始日時："));
  EXPECT_TRUE(lines[1].ends_with("    級数の計算を終了。")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with("      十進変換を終了。")) << lines[2];
  EXPECT_EQ(lines[3], "計算結果をpi.datに出力しました。");
  EXPECT_NE(lines[4].find(", method chudnovsky, kernel gmp, verified by its "
                          "own checks, check "),
            std::string::npos)
      << lines[4];
  const std::optional<std::string> piDat = ReadBytes(dir.path() / "pi.dat");
  ASSERT_TRUE(piDat.has_value());
  // Compared as a whole: EXPECT_EQ would print megabytes on a failure.
  EXPECT_TRUE(*piDat == testing::PlainResultLayout(testing::PiDecimals(
                            static_cast<std::int32_t>(c.digits))))
      << "pi.dat differs from MPFR's digits";
  EXPECT_FALSE(fs::exists(dir.path() / "pai.dat"));
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), testing::TenNoRecordLines());
  const std::string log = ReadBytes(dir.path() / "pi.log").value_or("");
  EXPECT_EQ(log.size(), 75u) << log;
  const RunHistory history =
      ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.entries[0].method, "chudnovsky");
  EXPECT_EQ(history.entries[0].digits, c.digits);
  EXPECT_EQ(history.entries[0].threads, c.threads);
  EXPECT_TRUE(history.entries[0].verified);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ChudnovskyDigits,
    ::testing::Values(DigitsOnThreads{1000, 1}, DigitsOnThreads{1001, 2},
                      DigitsOnThreads{10000, 1}, DigitsOnThreads{65536, 1},
                      DigitsOnThreads{65536, 2}, DigitsOnThreads{1000000, 2}),
    [](const auto& row) {
      return std::to_string(row.param.digits) + "_on_" +
             std::to_string(row.param.threads);
    });

TEST(Chudnovsky, JsonNamesTheMethodAndTheCheck) {
  ScratchDirectory dir;
  const auto result = RunProcess(
      kCli, {"--json", "--method", "chudnovsky", "--threads", "2", "12345"},
      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const nlohmann::json o = nlohmann::json::parse(result.out);
  EXPECT_EQ(o.value("method", ""), "chudnovsky");
  EXPECT_EQ(o.value("check", ""), "bbp and residues");
  EXPECT_EQ(o.value("kernel", ""), "gmp");
  EXPECT_EQ(o.value("threads", 0), 2);
  EXPECT_EQ(o.value("verified", false), true);
  EXPECT_TRUE(o["check_seconds"].is_number());
  EXPECT_TRUE(o["best_seconds"].is_null());
}

// Without --method a count up to a million is Machin's, above it
// Chudnovsky's (the run above is cut short by the memory refusal, so that
// the test stays quick).
TEST(Chudnovsky, TheCountChoosesTheMethod) {
  ScratchDirectory dir;
  const auto machin =
      RunProcess(kCli, {"--json", "20000"}, dir.path().string());
  ASSERT_EQ(machin.exitStatus, 0) << machin.err;
  EXPECT_EQ(nlohmann::json::parse(machin.out).value("method", ""), "machin");

  ::setenv("DORVANE_TEST_AVAILABLE_MEMORY", "1000", 1);
  const auto above =
      RunProcess(kCliWithSeams, {"1000001"}, dir.path().string());
  ::unsetenv("DORVANE_TEST_AVAILABLE_MEMORY");
  EXPECT_EQ(above.exitStatus, 1);
  EXPECT_NE(above.err.find("1000001 digits by chudnovsky"), std::string::npos)
      << above.err;
}

// A run whose estimated peak exceeds the available memory is refused at
// once, naming both figures, and touches no file. The machine's figure is
// replaced by the test's through DORVANE_TEST_AVAILABLE_MEMORY, so that the
// refusal is seen on a machine of any size.
TEST(Chudnovsky, ARunTooLargeForTheMemoryIsRefused) {
  ScratchDirectory dir;
  ::setenv("DORVANE_TEST_AVAILABLE_MEMORY", "2000000000", 1);  // 2 GB
  const auto result = RunProcess(
      kCliWithSeams, {"--method", "chudnovsky", "--threads", "2", "1000000000"},
      dir.path().string());
  const auto repeat = RunProcess(
      kCliWithSeams, {"--method", "chudnovsky", "--repeat", "2", "1000000000"},
      dir.path().string());
  ::setenv("DORVANE_TEST_AVAILABLE_MEMORY", "100000000", 1);  // 100 MB
  const auto fits = RunProcess(
      kCliWithSeams, {"--method", "chudnovsky", "100000"}, dir.path().string());
  ::unsetenv("DORVANE_TEST_AVAILABLE_MEMORY");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "dorvane-cli: 1000000000 digits by chudnovsky on 2 threads need "
            "about 19140 MB of memory, more than the 2000 MB available: not "
            "started\n");
  EXPECT_EQ(repeat.exitStatus, 1);
  EXPECT_NE(repeat.err.find("more than the 2000 MB available"),
            std::string::npos)
      << repeat.err;
  EXPECT_EQ(fits.exitStatus, 0) << fits.err;
  EXPECT_EQ(
      DirectoryEntries(dir.path()),
      (std::vector<std::string>{"kiroku.dat", "pi-history.csv",
                                "pi-history.digest", "pi.dat", "pi.log"}));
}

// The whole run's peak memory, as the JSON gives it (measured from the
// run's start), stays below the estimate the refusal takes: on one thread
// and on many, at a count where our multiplication's transforms and
// Newton's steps are large.
TEST(Chudnovsky, ARunsPeakMemoryStaysBelowItsEstimate) {
  for (const int threads : {1, 8}) {
    ScratchDirectory dir;
    const auto result =
        RunProcess(kCli,
                   {"--json", "--method", "chudnovsky", "--threads",
                    std::to_string(threads), "10000000"},
                   dir.path().string());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    const auto peak = json.value("peak_memory_bytes", std::uint64_t{0});
    EXPECT_GT(peak, std::uint64_t{0});
    EXPECT_LT(peak, chudnovsky::EstimatePeakMemory(10'000'000, threads))
        << threads << " threads";
  }
}

// A fault at any stage of a run of 100,000 digits, one bit in the middle of
// the quotient among them, is caught by that stage's check: exit 1, the box
// with the failed check's name beside it, the stage in the JSON, nothing
// logged or recorded, an unverified history line.
TEST(Chudnovsky, AFaultAtAnyStageIsCaughtAndNothingRecorded) {
  const struct {
    const char* fault;
    const char* check;
  } cases[] = {
      {"series", "hexadecimal digits"}, {"square-root", "square root"},
      {"power-of-ten", "power of ten"}, {"root-product", "numerator"},
      {"factor-product", "numerator"},  {"division", "division"},
      {"scaling", "scaling"},           {"decimal-text", "decimal text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ScratchDirectory dir;
    ::setenv("DORVANE_TEST_FAULT", c.fault, 1);
    const auto result = RunProcess(
        kCliWithSeams,
        {"--json", "--method", "chudnovsky", "--threads", "2", "100000"},
        dir.path().string());
    ::unsetenv("DORVANE_TEST_FAULT");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "dorvane-cli: 円周率: 計算結果が正しくありません。\n"
              "dorvane-cli: result wrong: the " +
                  std::string(c.check) + " check failed\n");
    const nlohmann::json o = nlohmann::json::parse(result.out);
    EXPECT_EQ(o.value("verified", true), false);
    EXPECT_EQ(o.value("check_failed", ""), c.check);
    EXPECT_FALSE(fs::exists(dir.path() / "pi.log"));
    EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"),
              testing::TenNoRecordLines());
    const RunHistory history =
        ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_FALSE(history.entries[0].verified);
  }
}

// The program itself has no seams: the environment that spoils the test
// build's run changes nothing in it.
TEST(Chudnovsky, TheProgramReadsNoTestSeams) {
  ScratchDirectory dir;
  ::setenv("DORVANE_TEST_FAULT", "division", 1);
  ::setenv("DORVANE_TEST_AVAILABLE_MEMORY", "1000", 1);
  const auto result =
      RunProcess(kCli, {"--json", "--method", "chudnovsky", "100000"},
                 dir.path().string());
  ::unsetenv("DORVANE_TEST_FAULT");
  ::unsetenv("DORVANE_TEST_AVAILABLE_MEMORY");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const nlohmann::json o = nlohmann::json::parse(result.out);
  EXPECT_EQ(o.value("verified", false), true);
  EXPECT_TRUE(o["check_failed"].is_null());
}

}  // namespace
}  // namespace dorvane::testing
