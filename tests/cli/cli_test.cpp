// dorvane-cli as scripts meet it: its command line, its output and its
// files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "files/record_file.h"
#include "files/run_history.h"
#include "platform/sha256.h"
#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/recording_ui.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/system_readings.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::json;

// The lines of the text, without their line ends and without empty lines.
std::vector<std::string> Lines(const std::string& text) {
  // Only the "\n" is taken off, so a line of a file written with CR LF keeps its "\r" as the last
  // character. Blank lines are dropped and so do not count in the tests' line totals: "a\n\nb\n"
  // gives two lines, "a" and "b".
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The pattern may match anywhere in the text, so a test that means the whole line has to anchor it
// with ^ and $. The Japanese text is compared byte by byte, as std::regex on char knows no UTF-8.
bool Matches(const std::string& text, const char* pattern) {
  return std::regex_search(text, std::regex(pattern));
}

// The text as JSON; a failure to parse fails the test.
Json ParseJson(const std::string& text) {
  // The exception is turned into a recorded failure and an empty object. A test that goes on then
  // gets the defaults from value() and fails on its own expectations, instead of being ended by
  // the exception.
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    ADD_FAILURE() << e.what() << "\n" << text;
    return Json::object();
  }
}

// Seconds in JSON as whole microseconds.
std::int64_t Microseconds(const Json& seconds) {
  // Rounding matters because a decimal such as 0.0014 has no exact double: times 1e6 it can land
  // just beside 1400, and truncation could then give 1399. A null in place of the number makes
  // get<double>() throw, so tests check for a number first where null is a possible answer.
  return std::llround(seconds.get<double>() * 1e6);
}

// The name becomes part of the test's name, so it must be unique within its suite and made of
// letters, digits and underscores, as GoogleTest requires.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithTwoAndAMessageAndTouchesNoFile) {
  // The program runs with a fresh empty directory as its working directory, so whatever file it
  // makes shows up in the listing at the end. The listing has to be empty because a command line
  // is refused before kiroku.dat, the log or the history is touched.
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, GetParam().args, dir.path().string());
  EXPECT_EQ(result.exitStatus, 2);
  // Only the prefix is looked for here, which lets these rows cover many refusals without their
  // wording. The wording is held by UsageMessage below.
  EXPECT_NE(result.err.find("dorvane-cli: "), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

// Several rows sit right beside a limit: 999 and 1000000001 are one outside the range of 1000 to
// 1000000000, 1025 is one above the most threads and 1001 one above the most repeats. 4294968296
// is 2^32 + 1000, which cut to 32 bits would become 1000, a valid count, so it shows that the
// number is checked before it is narrowed.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoArgument", {}}, UsageCase{"BelowTheLeast", {"999"}},
        UsageCase{"AboveTheMost", {"1000000001"}},
        UsageCase{"BeyondThirtyTwoBits", {"4294968296"}},
        UsageCase{"Zero", {"0"}}, UsageCase{"LeadingZero", {"010000"}},
        UsageCase{"WithExponent", {"1e6"}}, UsageCase{"WithSpace", {" 10000"}},
        UsageCase{"Negative", {"-10000"}}, UsageCase{"Text", {"abc"}},
        UsageCase{"TwoNumbers", {"10000", "20000"}},
        UsageCase{"UnknownOption", {"--fast"}},
        UsageCase{"ThreadsWithoutNumber", {"10000", "--threads"}},
        UsageCase{"ThreadsNegative", {"--threads", "-1", "10000"}},
        UsageCase{"ThreadsTooMany", {"--threads", "1025", "10000"}},
        UsageCase{"ThreadsText", {"--threads", "two", "10000"}},
        UsageCase{"ThreadsTwice",
                  {"--threads", "1", "--threads", "2", "10000"}},
        UsageCase{"JsonWithoutDigits", {"--json"}},
        UsageCase{"JsonWithText", {"--json", "ten"}},
        UsageCase{"JsonTwice", {"--json", "--json", "10000"}},
        UsageCase{"RecordsWithDigits", {"--records", "10000"}},
        UsageCase{"HelpWithMore", {"--help", "x"}},
        UsageCase{"RepeatWithoutCount", {"--repeat"}},
        UsageCase{"RepeatWithoutDigits", {"--repeat", "5"}},
        UsageCase{"RepeatZero", {"--repeat", "0", "10000"}},
        UsageCase{"RepeatTooMany", {"--repeat", "1001", "10000"}},
        UsageCase{"RepeatLeadingZero", {"--repeat", "05", "10000"}},
        UsageCase{"RepeatNotANumber", {"--repeat", "five", "10000"}},
        UsageCase{"RepeatTwice", {"--repeat", "2", "--repeat", "2", "10000"}},
        UsageCase{"RepeatWrongDigits", {"--repeat", "2", "999"}},
        UsageCase{"HistoryWithRepeat", {"--history", "--repeat", "2", "10000"}},
        UsageCase{"HistoryWrongDigits", {"--history", "999"}},
        UsageCase{"HistoryTwoCounts", {"--history", "10000", "20000"}},
        UsageCase{"HistoryTwice", {"--history", "--history"}},
        UsageCase{"StressWithoutDuration", {"--stress"}},
        UsageCase{"StressZero", {"--stress", "0s", "10000"}},
        UsageCase{"StressWithoutUnit", {"--stress", "30", "10000"}},
        UsageCase{"StressWrongDigits", {"--stress", "3s", "999"}},
        UsageCase{"StressWithRepeat", {"--stress", "3s", "--repeat", "2"}},
        UsageCase{"StressWithHistory", {"--stress", "3s", "--history"}},
        UsageCase{"StopOnErrorWithoutStress", {"--stop-on-error", "10000"}},
        UsageCase{"TogetherWithoutStress", {"--together", "10000"}},
        UsageCase{"HeavyWithoutStress", {"--heavy", "10000"}},
        UsageCase{"TogetherAndAlternate",
                  {"--stress", "3s", "--together", "--alternate"}},
        UsageCase{"HeavyWithDigits", {"--stress", "3s", "--heavy", "10000"}},
        UsageCase{"PlotWithoutFile", {"--plot"}},
        UsageCase{"PlotWithThreads", {"--plot", "a.svg", "--threads", "2"}},
        UsageCase{"PlotWithStress", {"--plot", "a.svg", "--stress", "3s"}},
        UsageCase{"PlotWrongDigits", {"--plot", "a.svg", "999"}},
        UsageCase{"MethodWithoutName", {"10000", "--method"}},
        UsageCase{"MethodTwice",
                  {"--method", "machin", "--method", "machin", "10000"}},
        UsageCase{"HistoryWithMethod", {"--history", "--method", "machin"}},
        UsageCase{"SummaryWithoutRepeat", {"--summary", "10000"}},
        UsageCase{"SummaryTwice",
                  {"--summary", "--summary", "--repeat", "2", "10000"}},
        UsageCase{"ResultWithoutFile", {"10000", "--result"}},
        UsageCase{"ResultWithoutDigits", {"--result", "share.txt"}},
        UsageCase{"ResultWithRepeat",
                  {"--result", "share.txt", "--repeat", "2", "10000"}},
        UsageCase{"ResultWithHistory", {"--result", "share.txt", "--history"}},
        UsageCase{"CheckResultWithoutFile", {"--check-result"}},
        UsageCase{"CheckResultWithDigits",
                  {"--check-result", "share.txt", "10000"}},
        UsageCase{"CheckResultWithJson", {"--check-result", "a", "--json"}}),
    testing::RowName);

// What the message names, for command lines that scripts and people get
// wrong.
struct MessageCase {
  const char* name;
  // Passed as separate arguments with no shell between, so spaces, quotes and multi-byte
  // characters reach the program exactly as written.
  std::vector<std::string> args;
  const char* message;  // the line after "dorvane-cli: "
};

class UsageMessage : public ::testing::TestWithParam<MessageCase> {};

// Standard error is compared as a whole: the prefix, the row's message, then the hint to --help,
// and nothing more. A changed wording or a second message therefore fails the row.
TEST_P(UsageMessage, NamesTheProblem) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, GetParam().args, dir.path().string());
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "dorvane-cli: " + std::string(GetParam().message) +
                            "\nTry 'dorvane-cli --help'.\n");
}

// The first two rows give --json and --records in both orders and expect one message, so the order
// typed does not show in it. ThreadsTwice mixes "--threads 1" with "--threads=2", which count as
// the same option. The count 1000000000 is allowed for a plain run but refused under --stress,
// whose limit is 10000000 for either method.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageMessage,
    ::testing::Values(
        MessageCase{"JsonThenRecords",
                    {"--json", "--records"},
                    "--json and --records do not go together"},
        MessageCase{"RecordsThenJson",
                    {"--records", "--json"},
                    "--json and --records do not go together"},
        MessageCase{"RecordsWithThreads",
                    {"--records", "--threads", "2"},
                    "--threads and --records do not go together"},
        MessageCase{"HistoryWithRepeat",
                    {"--history", "--repeat", "2"},
                    "--history and --repeat do not go together"},
        MessageCase{"HistoryWithThreads",
                    {"--history", "--threads", "2"},
                    "--history and --threads do not go together"},
        MessageCase{"UnknownStressMethod",
                    {"--stress", "3s", "--method", "gauss"},
                    "--method takes machin or chudnovsky, not 'gauss'"},
        MessageCase{"StressDurationText",
                    {"--stress", "soon"},
                    "DURATION of --stress is a whole number and s, m or h "
                    "(30s, 10m, 2h; at most 1000h), not 'soon'"},
        MessageCase{"RepeatText",
                    {"--repeat", "x", "10000"},
                    "N of --repeat must be from 1 to 1000, not 'x'"},
        MessageCase{
            "RepeatWithoutCount", {"--repeat"}, "--repeat needs a count N"},
        MessageCase{"ThreadsWithoutNumber",
                    {"10000", "--threads"},
                    "--threads needs a number"},
        MessageCase{
            "ThreadsTooMany",
            {"--threads", "1025", "10000"},
            "--threads takes a whole number from 0 to 1024, not '1025'"},
        MessageCase{
            "FlagWithValue", {"--json=yes", "10000"}, "--json takes no value"},
        MessageCase{
            "JsonTwice", {"--json", "--json", "10000"}, "--json given twice"},
        MessageCase{"ThreadsTwice",
                    {"--threads", "1", "--threads=2", "10000"},
                    "--threads given twice"},
        MessageCase{
            "UnknownOption", {"--fast", "10000"}, "unknown option '--fast'"},
        MessageCase{"TwoCounts", {"10000", "20000"}, "too many arguments"},
        MessageCase{"HelpWithMore", {"-h", "10000"}, "too many arguments"},
        MessageCase{"NoArgument", {}, "missing DIGITS"},
        MessageCase{"AboveMachinsMost",
                    {"--method", "machin", "10000001"},
                    "DIGITS of --method machin must be from 1000 to "
                    "10000000, not '10000001'"},
        MessageCase{"StressAboveMachinsMost",
                    {"--stress", "5s", "10000001"},
                    "DIGITS of --stress by machin must be from 1000 to "
                    "10000000, not '10000001'"},
        MessageCase{"StressAboveChudnovskysMost",
                    {"--stress", "5s", "--method", "chudnovsky", "20000000"},
                    "DIGITS of --stress by chudnovsky must be from 1000 to "
                    "10000000, not '20000000'"},
        MessageCase{"StressAtTheMostOfARun",
                    {"--method", "chudnovsky", "--stress", "5s", "1000000000"},
                    "DIGITS of --stress by chudnovsky must be from 1000 to "
                    "10000000, not '1000000000'"},
        MessageCase{"UnknownMethod",
                    {"--method", "gauss", "10000"},
                    "--method takes machin or chudnovsky, not 'gauss'"},
        MessageCase{"FullWidthDigits",
                    {"１００００"},
                    "DIGITS must be a whole number from 1000 to 1000000000, "
                    "not '１００００'"}),
    testing::RowName);

// --version prints the name and the version the build states, as the
// JSON of a run and the history give it; with more it is a usage error.
TEST(Cli, VersionPrintsTheNameAndTheBuildsVersion) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"--version"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  // DORVANE_VERSION is joined to its neighbours by the compiler, so the build has to define it as
  // a string literal, not as a bare number.
  EXPECT_EQ(result.out, "dorvane-cli " DORVANE_VERSION "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
  // The extra argument is a count that would be valid by itself, so the status 2 comes from its
  // standing beside --version.
  EXPECT_EQ(
      RunProcess(kCli, {"--version", "10000"}, dir.path().string()).exitStatus,
      2);
  // A real run is needed from here on, as the version in the run's JSON and in the history line is
  // written only when something was computed. The least count keeps it short.
  const auto run = RunProcess(kCli, {"--json", "1000"}, dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ParseJson(run.out).value("version", ""), DORVANE_VERSION);
  // This ties the test to the order of the history's fields: the verified flag, then the version,
  // then at least one more field after it.
  EXPECT_TRUE(Matches(BytesOf(dir.path() / "pi-history.csv"),
                      ",true," DORVANE_VERSION ","));
  const auto history =
      RunProcess(kCli, {"--json", "--history"}, dir.path().string());
  EXPECT_EQ(ParseJson(history.out).value("version", ""), DORVANE_VERSION);
}

TEST(Cli, HelpPrintsTheUsage) {
  // Each spelling gets a directory of its own, so a file left behind by one of them would be seen
  // in that turn.
  for (const char* help : {"--help", "-h", "/?"}) {
    ScratchDirectory dir;
    const auto result = RunProcess(kCli, {help}, dir.path().string());
    EXPECT_EQ(result.exitStatus, 0) << help;
    EXPECT_TRUE(result.out.starts_with("Usage: dorvane-cli DIGITS\n"))
        << help << ": " << result.out;
    EXPECT_EQ(result.err, "") << help;
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
  }
}

TEST(Cli, RecordsOfAMissingAndAFilledRecordFile) {
  ScratchDirectory dir;
  // The folder holds no kiroku.dat yet. Listing the records treats each of the ten counts as not
  // computed, and also creates the file with ten no-record lines, as the check after the output
  // shows.
  auto result = RunProcess(kCli, {"--records"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected;
  const char* labels[] = {"    1", "    2", "    3", "    4", "    5",
                          "    6", "    7", "    8", "    9", "   10"};
  // The labels are padded to five characters, so the tenth, "   10", lines up with the others.
  for (const char* label : labels) {
    expected += std::string(label) + "万桁  -- まだ未計算です。\n";
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), testing::TenNoRecordLines());

  // The seconds are chosen at the edges of the display. 0 is a real record and not an absent one;
  // 3725 is 1 h 2 min 5 s; 35999999 is 9999 h 59 min 59 s, the longest time shown. One second
  // more, 36000000, would be 10000 hours and is listed as not computed.
  testing::WriteBytes(dir.path() / "kiroku.dat",
                      RecordLines({0, 59, NoRecord, 3600, 35999999, 36000000,
                                   3725, NoRecord, NoRecord, 12}));
  result = RunProcess(kCli, {"--records"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            "    1万桁   0時間 00分 00秒\n"
            "    2万桁   0時間 00分 59秒\n"
            "    3万桁  -- まだ未計算です。\n"
            "    4万桁   1時間 00分 00秒\n"
            "    5万桁9999時間 59分 59秒\n"
            "    6万桁  -- まだ未計算です。\n"
            "    7万桁   1時間 02分 05秒\n"
            "    8万桁  -- まだ未計算です。\n"
            "    9万桁  -- まだ未計算です。\n"
            "   10万桁   0時間 00分 12秒\n");
}

TEST(Cli, JsonCarriesTheRawFigures) {
  ScratchDirectory dir;
  const auto result =
      RunProcess(kCli, {"--json", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The object is const, so operator[] may only name keys that are there; value() with a default
  // is used where an absent key should fail an expectation instead.
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("digits", 0), 10000);
  ASSERT_TRUE(o["first_pass_seconds"].is_number());
  ASSERT_TRUE(o["seconds"].is_number());
  // The total includes the first pass, so it can equal it at the clock's resolution but never be
  // less.
  EXPECT_GE(o["seconds"].get<double>(), o["first_pass_seconds"].get<double>());
  const std::string started = o.value("started", "");
  EXPECT_TRUE(
      Matches(started, R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)"))
      << started;
  // Which kernel runs depends on the machine, so only its presence is checked.
  EXPECT_FALSE(o.value("kernel", "").empty());
  EXPECT_EQ(o.value("verified", false), true);
  EXPECT_EQ(o.value("check", ""), "fingerprint");
  EXPECT_EQ(o.value("threads", 0), 1);
  // This figure is whole seconds, as kiroku.dat keeps them, unlike the fractional "seconds". The
  // folder was empty before, so this run is itself the best: 0.42 s would have to appear as 0,
  // which the truncating cast below gives.
  ASSERT_TRUE(o["best_seconds"].is_number_integer());
  EXPECT_EQ(o["best_seconds"].get<int>(),
            static_cast<int>(o["seconds"].get<double>()));
}

// The terminal runs the window's command: the same lines and files, byte for
// byte where no clock is involved.
TEST(Cli, AFullRunWritesTheFilesOfTheWindowsCommand) {
  // The two runs get separate folders so that their files can be compared afterwards. The
  // terminal's run is a process of its own; the window's command is called in this process with a
  // recording user interface.
  ScratchDirectory cliDir;
  const auto result = RunProcess(kCli, {"10000"}, cliDir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // The design's four lines, then the precise figures.
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_TRUE(lines[4].starts_with("first pass ")) << result.out;
  EXPECT_TRUE(lines[0].starts_with("計算開始日時："));
  EXPECT_TRUE(lines[1].ends_with("      ５の除算を終了。"));
  EXPECT_TRUE(lines[2].ends_with("  ２３９の除算を終了。"));
  EXPECT_EQ(lines[3], "計算結果をpi.datに出力しました。");

  // The command called below is given no folder, so it works in the current directory, which this
  // object provides. It has to exist before the call.
  testing::CurrentScratchDirectory windowDir;
  testing::RecordingUi ui;
  // The argument is an index into the list of counts and not a count: 0 is the first entry, 10000
  // digits, which is why the files can equal those of the run above.
  const ComputeOutcome outcome = RunComputeCommand(0, ui);
  ASSERT_TRUE(outcome.verified);
  ASSERT_EQ(ui.lines.size(), 4u);
  // The same lines but for the clock readings in them.
  EXPECT_EQ(ui.lines[3], lines[3]);
  for (const int i : {1, 2}) {
    const std::string& line = ui.lines[i];
    // "秒" takes three bytes in UTF-8, so adding 3 steps over it to the text behind the elapsed
    // time. What is left holds no clock reading and has to end the terminal's line too. The check
    // that it is not empty matters, since each string ends with an empty one.
    const std::string afterTime = line.substr(line.find("秒") + 3);
    EXPECT_FALSE(afterTime.empty()) << line;
    EXPECT_TRUE(lines[i].ends_with(afterTime)) << line;
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::None);

  EXPECT_EQ(ReadBytes(cliDir.path() / "pi.dat"),
            ReadBytes(windowDir.path() / "pi.dat"));
  const std::string cliLog = ReadBytes(cliDir.path() / "pi.log").value_or("");
  const std::string windowLog =
      ReadBytes(windowDir.path() / "pi.log").value_or("");
  // A log line has a fixed length of 75 bytes. With both sizes asserted here, the substr calls
  // below cannot start beyond the end, which would throw.
  ASSERT_EQ(cliLog.size(), 75u);
  ASSERT_EQ(windowLog.size(), 75u);
  // The slices skip what a clock decides: bytes 12 to 25 and 49 to 72 are left uncompared. What is
  // compared is bytes 0 to 11, bytes 26 to 48 and the CR LF at 73.
  EXPECT_EQ(cliLog.substr(0, 12), windowLog.substr(0, 12));    // digit count
  EXPECT_EQ(cliLog.substr(26, 23), windowLog.substr(26, 23));  // fixed text
  EXPECT_EQ(cliLog.substr(73), "\r\n");
  const std::string cliRecord =
      ReadBytes(cliDir.path() / "kiroku.dat").value_or("");
  // The time recorded cannot be known beforehand, so it is read back from the first line, where
  // atoi stops at the line end, and the whole file is rebuilt around it. The comparison then
  // checks the format and that the nine other counts stayed without a record.
  EXPECT_EQ(cliRecord, RecordLines({std::atoi(cliRecord.c_str()), NoRecord,
                                    NoRecord, NoRecord, NoRecord, NoRecord,
                                    NoRecord, NoRecord, NoRecord, NoRecord}));
  // The list is exact, so pai.dat or any leftover file would fail it.
  EXPECT_EQ(
      DirectoryEntries(cliDir.path()),
      (std::vector<std::string>{"kiroku.dat", "pi-history.csv",
                                "pi-history.digest", "pi.dat", "pi.log"}));
}

// A count off the list: the window's four lines, then the check by
// Chudnovsky's series; pi.dat holds exactly the digits asked for; no record.
TEST(Cli, AnyCountIsVerifiedByChudnovskysSeries) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"4321"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Lines() leaves the line end off, so the $ in the pattern below stands right behind the thread
  // count and nothing may follow it.
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_EQ(lines[3], "計算結果をpi.datに出力しました。");
  EXPECT_TRUE(Matches(
      lines[4],
      R"(, verified by Chudnovsky's series, check \d+\.\d{6} s, threads 1$)"))
      << lines[4];
  // The expected file is built from independent reference digits, so this checks the digits as
  // well as the layout.
  EXPECT_EQ(ReadBytes(dir.path() / "pi.dat"),
            testing::PlainResultLayout(testing::PiDecimals(4321)));
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), testing::TenNoRecordLines());
  // The digit count is right-aligned in eight characters, so 4321 has four spaces before it.
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").substr(0, 8),
            "    4321");

  const auto json = RunProcess(kCli, {"--json", "4321"}, dir.path().string());
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const Json o = ParseJson(json.out);
  EXPECT_EQ(o.value("verified", false), true);
  EXPECT_EQ(o.value("check", ""), "chudnovsky");
  EXPECT_EQ(o.value("method", ""), "machin");
  EXPECT_TRUE(o["check_seconds"].is_number());
  // The best time in whole seconds belongs to the ten counts of kiroku.dat. 4321 is not among
  // them, so the key is present with null instead of a number.
  EXPECT_TRUE(o["best_seconds"].is_null());
}

// MemTotal of /proc/meminfo, in bytes.
std::uint64_t MemTotalBytes() {
  // The kernel gives MemTotal in units of 1024 bytes, hence the factor.
  return testing::FileField("/proc/meminfo", "MemTotal") * 1024;
}

// A run's JSON carries the checksum of its digits and the machine it ran
// on, as the system's own tools see it; a repeat carries them too.
TEST(Cli, JsonCarriesTheDigitsChecksumAndTheMachine) {
  ScratchDirectory dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "4321"},
        std::vector<std::string>{"--json", "--repeat", "2", "4321"}}) {
    const auto result = RunProcess(kCli, args, dir.path().string());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Json o = ParseJson(result.out);
    // A repeat puts its runs in an array and a single run is the object itself. Taking the second
    // entry, index 1, shows that later runs carry the checksum too. The contains() test has to
    // come first, as operator[] on a const object must not name an absent key.
    const Json& run = o.contains("runs") ? o["runs"][1] : o;
    // The checksum covers the bare text "3." and the decimals, without the spacing and line ends
    // of pi.dat. It is therefore not the hash of that file.
    EXPECT_EQ(run.value("digits_sha256", ""),
              Sha256HexOf("3." + testing::PiDecimals(4321)));
    const Json& machine = o["machine"];
    EXPECT_EQ(machine.value("os", ""), CommandOutput("uname -s"));
    EXPECT_EQ(machine.value("os_release", ""), CommandOutput("uname -r"));
    EXPECT_EQ(machine.value("os_version", ""), CommandOutput("uname -v"));
    // nproc counts the processors this process may use, and the child started from here inherits
    // the same set, so the two agree under a restricted affinity too.
    EXPECT_EQ(machine.value("logical_processors", 0),
              std::stoi(CommandOutput("nproc")));
    EXPECT_GE(machine.value("physical_cores", 0), 1);
    EXPECT_EQ(machine.value("memory_bytes", std::uint64_t{0}), MemTotalBytes());
    EXPECT_EQ(machine.value("timer", ""), "steady_clock (CLOCK_MONOTONIC)");
    EXPECT_GT(machine.value("timer_resolution_seconds", 0.0), 0.0);
    // A process that held the arrays and the text holds more than a few
    // pages, and less than the machine.
    const auto peak = o.value("peak_memory_bytes", std::uint64_t{0});
    // The lower bound is 1 MiB.
    EXPECT_GT(peak, std::uint64_t{1} << 20);
    EXPECT_LT(peak, MemTotalBytes());
  }
}

// The stress counts the parser takes at its limits run: the least by
// either method, and the most by Chudnovsky's series (Machin's most, ten
// million digits, takes minutes for its true digits alone). One second
// finishes no ten-million-digit run: that is no verdict (exit 1, untested),
// but the count itself is taken.
TEST(Cli, StressCountsAtTheParsersLimitsRun) {
  struct Row {
    std::vector<std::string> args;
    bool untested;
  };
  for (const Row& row :
       {Row{{"1000"}, false}, Row{{"--method", "chudnovsky", "1000"}, false},
        Row{{"--method", "chudnovsky", "10000000"}, true}}) {
    ScratchDirectory dir;
    // The common options come first and the row's own are appended, so the count stands last on
    // the command line. The checks below rely on that when they read it back with args.back().
    std::vector<std::string> command = {"--json", "--stress", "1s", "--threads",
                                        "1"};
    command.insert(command.end(), row.args.begin(), row.args.end());
    const auto result = RunProcess(kCli, command, dir.path().string());
    const nlohmann::json json = ParseJson(result.out);
    EXPECT_EQ(result.exitStatus, row.untested ? 1 : 0)
        << row.args.back() << ": " << result.err;
    // The default is the opposite of what the row expects, so an absent key fails just as a wrong
    // value does.
    EXPECT_EQ(json.value("untested", !row.untested), row.untested);
    EXPECT_EQ(json.value("digits", 0), std::stoi(row.args.back()));
  }
}

// The stress test as a script runs it: every thread computes and is
// counted, every result is right, and the folder stays as it was.
TEST(Cli, StressRunsEveryThreadAndLeavesTheFolderAsItWas) {
  ScratchDirectory dir;
  const auto result = RunProcess(
      kCli, {"--stress", "3s", "--threads", "2", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "") << "no live line without a terminal";
  const std::vector<std::string> lines = Lines(result.out);
  // Four lines are a heading, one line for each of the two threads, and the sum. Their positions
  // are used below, so the count is asserted first.
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_TRUE(Matches(lines[0],
                      "^stress test: machin, 10000 digits, "
                      "[0-9:]+, time up$"))
      << lines[0];
  for (int thread = 0; thread < 2; ++thread) {
    // "[1-9][0-9]*" demands at least one finished run from each thread, and "runs?" allows for the
    // singular of exactly one.
    EXPECT_TRUE(Matches(lines[1 + thread],
                        ("^thread " + std::to_string(thread) +
                         ": [1-9][0-9]* runs?, 0 errors, [0-9.]+ runs/min$")
                            .c_str()))
        << lines[1 + thread];
  }
  // The plural is fixed here: with at least one run on each of two threads the sum is two or more.
  EXPECT_TRUE(Matches(lines[3], "^all threads: [1-9][0-9]* runs, 0 errors$"))
      << lines[3];
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(Cli, StressByChudnovskyCountsRightResults) {
  ScratchDirectory dir;
  const auto result = RunProcess(
      kCli, {"--json", "--stress", "1s", "--method", "chudnovsky", "2000"},
      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("stress", ""), "chudnovsky");
  EXPECT_GT(o.value("runs", 0), 0);
  // The default of -1 makes a missing "errors" key fail, where a default of 0 would let it pass.
  EXPECT_EQ(o.value("errors", -1), 0);
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

// Both ways by turns: each thread's lines, then the threads together; the
// JSON names the mode.
TEST(Cli, StressAlternatesEachThreadAndTogether) {
  ScratchDirectory dir;
  const auto result = RunProcess(
      kCli, {"--stress", "2s", "--threads", "2", "--alternate", "10000"},
      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // There is one line more than in a test without --alternate: heading, thread 0, thread 1, the
  // threads together, the sum. That puts the joint line at index 3.
  ASSERT_EQ(lines.size(), 5u) << result.out;
  EXPECT_TRUE(Matches(lines[3],
                      "^all threads together: [1-9][0-9]* runs?, 0 errors, "
                      "[0-9.]+ runs/min$"))
      << lines[3];
  // The JSON is checked with --together, so "mode" has to name that way and the object "together"
  // has to hold runs. The small count of 1000 digits leaves time for many runs within the second.
  const auto json = RunProcess(
      kCli,
      {"--json", "--stress", "1s", "--threads", "2", "--together", "1000"},
      dir.path().string());
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const Json o = ParseJson(json.out);
  EXPECT_EQ(o.value("mode", ""), "together");
  EXPECT_GT(o["together"].value("runs", 0), 0);
  EXPECT_EQ(o.value("untested", true), false);
}

// On a terminal the live line says what the test does from its start,
// while the true digits are computed, and is cleared before the summary.
TEST(Cli, StressLiveLineSaysWhatItDoesFromTheStart) {
  ScratchDirectory dir;
  ProcessOptions options;
  // Standard error is made a terminal for the child. Without it no live line is written, as the
  // earlier stress test checks with its empty standard error.
  options.terminalError = true;
  const auto result =
      RunProcess(kCli, {"--stress", "2s", "--threads", "2", "10000"},
                 dir.path().string(), options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string what = "machin, 10000 digits on 2 threads";
  // The carriage return at the front moves to the start of the line, so each update is written
  // over the one before and no "\n" appears between them.
  EXPECT_TRUE(result.err.starts_with(
      "\rstress test: computing the true digits (" + what + ")"))
      << result.err;
  // The test lasts two seconds, so an update with the one-second mark has to have been shown on
  // the way.
  EXPECT_NE(result.err.find("\rstress 0:00:01: "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(" errors (" + what + ")"), std::string::npos)
      << result.err;
  // Ending in a carriage return leaves the cursor at the start of the line, where the summary then
  // begins.
  EXPECT_TRUE(result.err.ends_with("\r")) << "the line is cleared";
}

// A test whose threads finished no computation in its time gives no
// verdict: said so, exit 1. (5,000,000 digits take seconds a run.)
TEST(Cli, StressWithoutAFinishedComputationIsNoPass) {
  ScratchDirectory dir;
  const auto result = RunProcess(
      kCli,
      {"--stress", "1s", "--threads", "2", "--method", "chudnovsky", "5000000"},
      dir.path().string());
  EXPECT_EQ(result.exitStatus, 1) << result.out;
  const std::vector<std::string> lines = Lines(result.out);
  // back() on an empty vector is undefined, so an empty output has to end the test here.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "NO VERDICT: no computation finished in 0:00:01; take fewer "
            "digits or a longer duration");
}

// A fault while the true digits are computed ends the test with the check
// that caught it, before any run is counted.
TEST(Cli, StressEndsWhenTheTrueDigitsFailTheirCheck) {
  ScratchDirectory dir;
  ::setenv("DORVANE_TEST_FAULT", "division", 1);
  // The build with the seams is needed, as the plain program does not read DORVANE_TEST_FAULT. The
  // child inherits the variable from this process, so it is set just before the start and removed
  // right after it; otherwise a later test that uses this build would run with the fault as well.
  const auto result = RunProcess(
      kCliWithSeams, {"--stress", "10s", "--method", "chudnovsky", "10000"},
      dir.path().string());
  ::unsetenv("DORVANE_TEST_FAULT");
  EXPECT_EQ(result.exitStatus, 1);
  // No summary is printed, not even one with zero runs: without true digits there is nothing the
  // threads' results could be compared with.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "dorvane-cli: the true digits could not be had: the check of the "
            "division failed\n");
}

TEST(Cli, StressJsonIsTheSummaryWithTheMachine) {
  ScratchDirectory dir;
  const auto result =
      RunProcess(kCli, {"--json", "--stress", "1s", "--threads", "2", "1000"},
                 dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("stress", ""), "machin");
  EXPECT_EQ(o.value("digits", 0), 1000);
  EXPECT_EQ(o.value("end", ""), "time up");
  // The clock cannot run out before the duration.
  EXPECT_GE(o.value("seconds", 0.0), 1.0);
  EXPECT_EQ(o.value("errors", -1), 0);
  // The number of entries is asserted before the loop, since over an empty array the checks in it
  // would pass without testing anything.
  ASSERT_EQ(o["threads"].size(), 2u);
  std::int64_t runs = 0;
  for (const Json& thread : o["threads"]) {
    EXPECT_GT(thread.value("runs", 0), 0);
    EXPECT_EQ(thread.value("errors", -1), 0);
    EXPECT_GT(thread.value("runs_per_minute", 0.0), 0.0);
    runs += thread.value("runs", 0);
  }
  // The total has to be the sum of the threads' counts, so a run counted twice or lost between
  // them would show.
  EXPECT_EQ(o.value("runs", 0), runs);
  // The array is present even when nothing went wrong; a const object needs the key to be there
  // for operator[].
  EXPECT_TRUE(o["wrong_results"].empty());
  EXPECT_EQ(o["machine"].value("logical_processors", 0),
            std::stoi(CommandOutput("nproc")));
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

// A history line of a run that took us microseconds, half of them in the
// first pass.
std::string FixtureLine(std::int32_t digits, std::int64_t us,
                        const char* kernel, std::int32_t threads, bool verified,
                        const char* method = "machin") {
  // The line is made by the program's own HistoryLine, so these fixtures follow the file's format
  // when it changes. Only the fields a test varies are parameters; the machine's figures keep the
  // defaults of HistoryEntry.
  HistoryEntry entry;
  // Lines made here share one start time, so their position in the file is what tells an earlier
  // run from a later one.
  entry.start = "2026-05-01T12:00:00+09:00";
  entry.digits = digits;
  // The division is of integers, so an odd number of microseconds loses half of one: 15001 gives a
  // first pass of 7500.
  entry.firstPass = std::chrono::microseconds(us / 2);
  entry.total = std::chrono::microseconds(us);
  entry.kernel = kernel;
  entry.threads = threads;
  entry.cpu = "Test CPU";
  entry.verified = verified;
  entry.version = "1.0";
  entry.method = method;
  return HistoryLine(entry);
}

// A history of two kernels over two counts, one run unverified.
std::string FixtureHistory() {
  std::string bytes(kHistoryHeader);
  // The parameters are a pack so that the last argument of FixtureLine, the method, can be left
  // out and take its default, machin.
  const auto line = [&](auto... fields) { bytes += FixtureLine(fields...); };
  line(10000, 15000, "avx2", 1, true);
  line(10000, 9000, "avx2", 2, true);
  // The fastest of the runs of 10000 digits is deliberately the unverified one, so a picture or a
  // summary that took it for the best would be found out.
  line(10000, 5000, "avx2", 1, false);
  line(10000, 12000, "scalar", 1, true);
  line(100000, 900000, "avx2", 1, true);
  line(1000000, 700000, "gmp", 1, true, "chudnovsky");
  line(100000, 40000, "gmp", 1, true, "chudnovsky");
  return bytes;
}

bool SvgIsWellFormed(const fs::path& file, const std::string& checks) {
  // The quotes keep a path with spaces in one piece; a path that itself holds a single quote would
  // end them early. The figures in checks are left outside the quotes so that the shell splits
  // them into separate arguments.
  const std::string command = std::string("python3 ") + DORVANE_CHECK_SVG +
                              " '" + file.string() + "' " + checks;
  // Zero means that the shell ran and the script ended with status 0. A missing python3 gives
  // another value, so it counts as a failure and not as a pass.
  return std::system(command.c_str()) == 0;
}

TEST(Cli, PlotDrawsTheHistoryIntoAWellFormedSvg) {
  ScratchDirectory dir;
  const std::string history = FixtureHistory();
  testing::WriteBytes(dir.path() / "pi-history.csv", history);
  // With a count, the picture shows the runs of that count; without one, as in the second call, it
  // shows the best time over the counts.
  const auto runs =
      RunProcess(kCli, {"--plot", "runs.svg", "10000"}, dir.path().string());
  ASSERT_EQ(runs.exitStatus, 0) << runs.err;
  const auto best =
      RunProcess(kCli, {"--plot", "best.svg"}, dir.path().string());
  ASSERT_EQ(best.exitStatus, 0) << best.err;
  EXPECT_EQ(runs.out + runs.err + best.out + best.err, "");
  // Four fixture lines have 10000 digits. Three are verified, each with its own pair of kernel and
  // threads: avx2 on 1, avx2 on 2 and scalar on 1, hence three series with one run and one best
  // each. The fourth, of 5000 microseconds, is unverified and counted apart.
  EXPECT_TRUE(SvgIsWellFormed(dir.path() / "runs.svg",
                              "series=3 best=3 unverified=1 run=3"));
  // One line per method: Machin's two counts, Chudnovsky's two.
  EXPECT_TRUE(SvgIsWellFormed(dir.path() / "best.svg", "series=2 run=4"));
  // The history as it was, the two pictures, and nothing else.
  EXPECT_EQ(ReadBytes(dir.path() / "pi-history.csv"), history);
  EXPECT_EQ(
      DirectoryEntries(dir.path()),
      (std::vector<std::string>{"best.svg", "pi-history.csv", "runs.svg"}));
}

TEST(Cli, PlotThatCannotBeSavedSaysWhereAndLeavesNothing) {
  ScratchDirectory dir;
  testing::WriteBytes(dir.path() / "pi-history.csv", FixtureHistory());
  // A directory under the picture's name makes the saving fail for any user, including root, whom
  // permission bits would not stop.
  fs::create_directory(dir.path() / "picture.svg");
  const auto result =
      RunProcess(kCli, {"--plot", "picture.svg"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(Matches(result.err, "^dorvane-cli: picture\\.svg: "))
      << result.err;
  // The exact list shows that no half-written or temporary file stays beside the directory that
  // was in the way.
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"pi-history.csv", "picture.svg"}));
}

// --plot never writes over a file of the program's own: by its name, in
// any folder or case, through a link, or as a second name of it.
struct ProgramFileCase {
  const char* name;
  // Given to the program as it stands and expected back unchanged between quotes in the message,
  // while the field named holds the program's own spelling.
  const char* plotFile;  // the path given to --plot
  const char* link;      // made first as a link to linkTarget, if any
  const char* linkTarget;
  // Chooses between a hard and a symbolic link; it has no effect when link is null.
  bool hardLink;
  const char* named;  // the file the message names
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name. Without it
// the bytes of the struct would be printed. It has to stand in the struct's own namespace to be
// found.
std::ostream& operator<<(std::ostream& out, const ProgramFileCase& c) {
  return out << c.name;
}

class PlotOntoProgramFile : public ::testing::TestWithParam<ProgramFileCase> {};

TEST_P(PlotOntoProgramFile, IsRefusedAndTheFileStaysAsItWas) {
  const ProgramFileCase& c = GetParam();
  ScratchDirectory dir;
  fs::create_directory(dir.path() / "other");
  const std::string history = FixtureHistory();
  // Each file gets bytes of its own, so a write to the wrong one cannot go unseen. They have to
  // exist before the links are made, since a hard link needs an existing file.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"pi-history.csv", history},
      {"kiroku.dat", "-1\r\n"},
      {"pi.log", "log\r\n"},
      {"pi.dat", "3.\r\n"},
      {"pai.dat", "3.14\r\n"},
      {"pi-history.digest", "d\r\n"},
      {"other/pi.log", "other log\r\n"}};
  for (const auto& [name, bytes] : files) WriteBytes(dir.path() / name, bytes);
  // The middle link of the row LinkToLink: picture.svg leads to chain.svg, which leads to pi.log.
  // It is made for the other rows too, where nothing refers to it.
  fs::create_symlink("pi.log", dir.path() / "chain.svg");
  if (c.link != nullptr) {
    if (c.hardLink) {
      // A hard link is made at once from an existing file, so the target is given by its full
      // path. A symbolic link only stores its text, which is read relative to the link's own
      // folder, so the bare name is enough there.
      fs::create_hard_link(dir.path() / c.linkTarget, dir.path() / c.link);
    } else {
      fs::create_symlink(c.linkTarget, dir.path() / c.link);
    }
  }
  const auto result =
      RunProcess(kCli, {"--plot", c.plotFile}, dir.path().string());
  // The refusal counts as a usage error, status 2 with the hint to --help, unlike a picture that
  // could not be saved, which ends with 1.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, std::string("dorvane-cli: --plot would write over ") +
                            c.named + ", a file of the program's own: '" +
                            c.plotFile +
                            "' not written\nTry 'dorvane-cli --help'.\n");
  // The files the row does not name are compared as well, so a write that went through a link to
  // another of them would be noticed.
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(ReadBytes(dir.path() / name), bytes) << name;
  }
}

// AnotherFolder is refused by its name alone, as other/pi.log is not the log of this folder.
// OtherLetters differs from the real name only in case, and the message still gives
// pi-history.csv. In the link rows the path given has a harmless name, so the refusal depends on
// where it leads.
INSTANTIATE_TEST_SUITE_P(
    Cli, PlotOntoProgramFile,
    ::testing::Values(
        ProgramFileCase{"History", "pi-history.csv", nullptr, nullptr, false,
                        "pi-history.csv"},
        ProgramFileCase{"Records", "kiroku.dat", nullptr, nullptr, false,
                        "kiroku.dat"},
        ProgramFileCase{"Log", "pi.log", nullptr, nullptr, false, "pi.log"},
        ProgramFileCase{"Result", "pi.dat", nullptr, nullptr, false, "pi.dat"},
        ProgramFileCase{"Text", "pai.dat", nullptr, nullptr, false, "pai.dat"},
        ProgramFileCase{"Digest", "pi-history.digest", nullptr, nullptr, false,
                        "pi-history.digest"},
        ProgramFileCase{"AnotherFolder", "other/pi.log", nullptr, nullptr,
                        false, "pi.log"},
        ProgramFileCase{"OtherLetters", "./PI-History.CSV", nullptr, nullptr,
                        false, "pi-history.csv"},
        ProgramFileCase{"LinkToHistory", "picture.svg", "picture.svg",
                        "pi-history.csv", false, "pi-history.csv"},
        ProgramFileCase{"LinkToRecords", "picture.svg", "picture.svg",
                        "kiroku.dat", false, "kiroku.dat"},
        ProgramFileCase{"LinkToLink", "picture.svg", "picture.svg", "chain.svg",
                        false, "pi.log"},
        ProgramFileCase{"HardLinkToLog", "picture.svg", "picture.svg", "pi.log",
                        true, "pi.log"}),
    testing::RowName);

// A file of the program's that is a link into another folder is reached
// there by any name; a picture beside it is drawn.
TEST(Cli, PlotOntoWhereAProgramFileLeadsIsRefused) {
  ScratchDirectory dir;
  WriteBytes(dir.path() / "pi-history.csv", FixtureHistory());
  fs::create_directory(dir.path() / "other");
  // The link leads nowhere yet, since other/log.txt is not made until later. This is the state in
  // which the program's next log line would create that file.
  fs::create_symlink("other/log.txt", dir.path() / "pi.log");
  // No file exists under this path, so it cannot be recognised as the same file; the refusal has
  // to come from comparing where the paths lead.
  const auto missing =
      RunProcess(kCli, {"--plot", "other/log.txt"}, dir.path().string());
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("over pi.log,"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(dir.path() / "other/log.txt"));
  WriteBytes(dir.path() / "other/log.txt", "log\r\n");
  // Now the file exists, and the path takes a detour through "..", so comparing the texts of the
  // paths would not find the match.
  const auto present = RunProcess(kCli, {"--plot", "./other/../other/log.txt"},
                                  dir.path().string());
  EXPECT_EQ(present.exitStatus, 2);
  EXPECT_EQ(ReadBytes(dir.path() / "other/log.txt"), "log\r\n");
  // Only the file the link leads to is protected, not the folder around it.
  const auto beside =
      RunProcess(kCli, {"--plot", "other/picture.svg"}, dir.path().string());
  EXPECT_EQ(beside.exitStatus, 0) << beside.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "other/picture.svg"));
}

// Runs of the least and the most digits a run takes are read back by
// --history and drawn by --plot.
TEST(Cli, HistoryAndPlotReadCountsAtTheLimits) {
  ScratchDirectory dir;
  // These lines are written by hand and end with the method, without the machine's figures that a
  // run adds. "0 lines skipped" below shows that such shorter lines are still read.
  WriteBytes(dir.path() / "pi-history.csv",
             std::string(kHistoryHeader) +
                 "2024-05-01T12:34:56+09:00,1000000000,100.5,200.25,gmp,4,"
                 "cpu,true,1.0.0,chudnovsky\r\n"
                 "2024-05-01T12:34:56+09:00,1000,0.001,0.002,gmp,4,cpu,"
                 "true,1.0.0,chudnovsky\r\n");
  const auto all = RunProcess(kCli, {"--history"}, dir.path().string());
  ASSERT_EQ(all.exitStatus, 0) << all.err;
  EXPECT_TRUE(Matches(all.out, "2 runs, 0 lines skipped")) << all.out;
  // The second figure in the pattern is the total, 0.002, and not the first pass of 0.001: the
  // summary ranks and shows totals.
  EXPECT_TRUE(Matches(all.out, "\n +1000 chudnovsky +4 +1 +0\\.002000 "))
      << all.out;
  EXPECT_TRUE(Matches(all.out, "\n 1000000000 chudnovsky +4 +1 +200\\.250000 "))
      << all.out;
  const auto most = RunProcess(kCli, {"--json", "--history", "1000000000"},
                               dir.path().string());
  ASSERT_EQ(most.exitStatus, 0) << most.err;
  EXPECT_TRUE(Matches(most.out, "\"digits\":1000000000")) << most.out;
  ASSERT_EQ(RunProcess(kCli, {"--plot", "most.svg", "1000000000"},
                       dir.path().string())
                .exitStatus,
            0);
  // Both lines name one kernel, one method and four threads. With the count given, one series of
  // one run is left; in the picture over the counts below, the same series holds two.
  EXPECT_TRUE(SvgIsWellFormed(dir.path() / "most.svg", "series=1 run=1"));
  ASSERT_EQ(
      RunProcess(kCli, {"--plot", "best.svg"}, dir.path().string()).exitStatus,
      0);
  EXPECT_TRUE(SvgIsWellFormed(dir.path() / "best.svg", "series=1 run=2"));
}

// "Every core" is every CPU the process may run on, not the machine's.
TEST(Cli, ThreadsZeroKeepsToTheProcessAffinity) {
  const std::string taskset = "/usr/bin/taskset";
  // The test needs taskset to restrict the child, so it is reported as skipped where that is
  // absent, not as passed.
  if (!fs::exists(taskset)) GTEST_SKIP() << "no taskset";
  ScratchDirectory dir;
  // "-c 0" leaves the program CPU 0 alone. Asking for 0 threads means every core, so exactly one
  // thread has to be reported, however many cores the machine has.
  const auto result = RunProcess(
      taskset, {"-c", "0", kCli, "--json", "--threads", "0", "10000"},
      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ParseJson(result.out).value("threads", 0), 1) << result.out;
}

// Machin's passes run on no more threads than the CPUs the process may use,
// and the fifth line and the JSON say so.
TEST(Cli, MachinsThreadsAreHeldToTheUsableCpus) {
  const std::string taskset = "/usr/bin/taskset";
  if (!fs::exists(taskset)) GTEST_SKIP() << "no taskset";
  ScratchDirectory dir;
  // The first two entries belong to taskset, which allows CPUs 0 and 1; from kCli on it is the
  // program's own command line.
  const std::vector<std::string> run = {"-c",     "0,1",       kCli, "--method",
                                        "machin", "--threads", "8",  "100000"};
  std::vector<std::string> json = run;
  // Position 3 is right behind kCli. One place earlier, taskset would take "--json" for one of its
  // own arguments.
  json.insert(json.begin() + 3, "--json");
  const auto object = RunProcess(taskset, json, dir.path().string());
  ASSERT_EQ(object.exitStatus, 0) << object.err;
  const Json o = ParseJson(object.out);
  // Of the eight threads asked for two run, one for each CPU allowed. The request is kept beside
  // it, and the flag says that the CPUs were the reason.
  EXPECT_EQ(o.value("threads", 0), 2) << object.out;
  EXPECT_EQ(o.value("requested_threads", 0), 8) << object.out;
  EXPECT_TRUE(o.value("threads_capped", false)) << object.out;
  const auto text = RunProcess(taskset, run, dir.path().string());
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_TRUE(Matches(text.out,
                      ", verified, threads 2 \\(8 asked for, as many as the "
                      "CPUs it may use\\)\r?\n$"))
      << text.out;
}

// A kernel forced by a name this machine does not run is refused before
// anything is written, never run under another kernel.
TEST(Cli, AnUnknownKernelIsRefusedWithTwo) {
  ScratchDirectory dir;
  // env sets the variable for this one child, so this process's own environment stays as it was
  // and there is nothing to undo.
  const auto result = RunProcess(
      "/usr/bin/env", {"DORVANE_KERNEL=no-such-kernel", kCli, "10000"},
      dir.path().string());
  EXPECT_EQ(result.exitStatus, 2);
  // The list in the message varies with the machine, so the pattern takes any names but demands
  // that scalar stands last.
  EXPECT_TRUE(
      Matches(result.err,
              "^dorvane-cli: DORVANE_KERNEL=no-such-kernel names no "
              "kernel this machine runs \\(it runs [a-z0-9_, ]*scalar\\)"))
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(Cli, AnUnwritableResultFailsWithOne) {
  ScratchDirectory dir;
  // A directory in the place of pi.dat keeps the result from being saved; the missing pi.log then
  // shows that such a run is not logged as done.
  fs::create_directory(dir.path() / "pi.dat");
  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi.dat"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.path() / "pi.log"));
}

// A result that could not be saved ends a run before its work, by either
// method: nothing is printed on standard output (not even the start line),
// and nothing is logged.
struct UnsavableResultCase {
  const char* name;
  const char* file;    // the file made unsavable
  const char* target;  // a link's target; a directory when null
  std::vector<std::string> args;
  // The text behind "file: " in the message. For most rows it is the system's own error text, so
  // it holds on a system that words its errors this way.
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const UnsavableResultCase& c) {
  return out << c.name;
}

class UnsavableResult : public ::testing::TestWithParam<UnsavableResultCase> {};

TEST_P(UnsavableResult, EndsTheRunBeforeItsWork) {
  const UnsavableResultCase& c = GetParam();
  ScratchDirectory dir;
  // The null target asks for a directory under the file's name, and any other for a symbolic link
  // to it. The link is made without its target having to exist, which the row TextInAMissingFolder
  // relies on.
  if (c.target == nullptr) {
    fs::create_directory(dir.path() / c.file);
  } else {
    fs::create_symlink(c.target, dir.path() / c.file);
  }
  const auto result = RunProcess(kCli, c.args, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            std::string("dorvane-cli: ") + c.file + ": " + c.reason + "\n");
  EXPECT_EQ(result.out, "");
  // The history is looked for as well as the log: a run refused this early leaves not even an
  // unverified line.
  for (const char* name : {"pi.log", "pi-history.csv"}) {
    EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  }
}

// Without --method a count above a million goes to Chudnovsky's series, so 10000000 takes that way
// and 1000000 takes Machin's. The row with /dev/null matters because a write there would succeed
// and the digits would be gone. "gone/text" lies in a folder that does not exist, so the link
// cannot be followed to a place to write.
INSTANTIATE_TEST_SUITE_P(
    Cli, UnsavableResult,
    ::testing::Values(UnsavableResultCase{"TextIsADirectoryForChudnovsky",
                                          "pai.dat",
                                          nullptr,
                                          {"10000000"},
                                          "Is a directory"},
                      UnsavableResultCase{"ResultIsADirectoryForChudnovsky",
                                          "pi.dat",
                                          nullptr,
                                          {"10000000"},
                                          "Is a directory"},
                      UnsavableResultCase{"TextIsADirectoryForMachin",
                                          "pai.dat",
                                          nullptr,
                                          {"--method", "machin", "1000000"},
                                          "Is a directory"},
                      UnsavableResultCase{"ResultIsADirectoryForMachin",
                                          "pi.dat",
                                          nullptr,
                                          {"1000000"},
                                          "Is a directory"},
                      UnsavableResultCase{"ResultIsADevice",
                                          "pi.dat",
                                          "/dev/null",
                                          {"10000000"},
                                          "not a regular file but a device"},
                      UnsavableResultCase{"TextInAMissingFolder",
                                          "pai.dat",
                                          "gone/text",
                                          {"10000000"},
                                          "No such file or directory"}),
    testing::RowName);

// A folder too small for the digits refuses the run before its work, with
// both figures. Needs a small file system of its own: a tmpfs mounted for
// the test (as root).
TEST(Cli, AFolderTooSmallForTheDigitsRefusesTheRun) {
  ScratchDirectory dir;
  const fs::path small = dir.path() / "small";
  fs::create_directory(small);
  const std::string mount =
      "mount -t tmpfs -o size=1m dorvane-test '" + small.string() + "'";
  // Mounting usually needs root, so a failure skips the test; mount's own complaint is dropped to
  // keep the test's output readable.
  if (std::system((mount + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  // The destructor unmounts on each way out of the test, a failed assertion included. The object
  // is declared after dir and so destroyed before it, which frees the folder before the scratch
  // directory ends.
  struct Unmount {
    std::string path;
    ~Unmount() { std::system(("umount '" + path + "'").c_str()); }
  } unmount{small.string()};
  // One count for each method, both with more digits than the 1 MB file system could hold even
  // once.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"1000000"},
        std::vector<std::string>{"--method", "chudnovsky", "2000000"}}) {
    const auto result = RunProcess(kCli, args, small.string());
    EXPECT_EQ(result.exitStatus, 1) << args.back();
    // The free space is given in whole MB, which for this file system can round to 0 or 1, so
    // either is accepted.
    EXPECT_TRUE(Matches(result.err,
                        "^dorvane-cli: pi\\.dat: the digits need about "
                        "[0-9]+ MB \\(pai\\.dat and pi\\.dat\\), only "
                        "[01] MB are free in its folder: not started\n$"))
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(small / "pi.log"));
  }
  // What fits is computed there.
  EXPECT_EQ(RunProcess(kCli, {"100000"}, small.string()).exitStatus, 0);
  // The exact size would expose a file cut short by the little space there is, which the exit
  // status alone might not.
  EXPECT_EQ(fs::file_size(small / "pi.dat"), 111208u);
}

// The fields of a line of the history file, as it spells them.
std::vector<std::string> CsvFields(const std::string& line) {
  // The split is at every comma and knows no quoting. The tests read only indexes 2 to 4, the
  // first pass, the total and the kernel, which stand before the CPU's name, so a comma in that
  // name would not shift them.
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) {
    fields.push_back(field);
  }
  return fields;
}

// Each run adds one history line whose seconds are the JSON's, to the
// microsecond; the fifth text line gives the precise figures.
TEST(Cli, EveryRunAddsOneHistoryLineWithItsPreciseTimes) {
  ScratchDirectory dir;
  auto result = RunProcess(kCli, {"--json", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_GT(o["seconds"].get<double>(), 0.0);
  EXPECT_EQ(o.value("threads", 0), 1);
  const std::string bytes =
      ReadBytes(dir.path() / kHistoryFileName).value_or("");
  RunHistory history = ParseRunHistory(bytes);
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.skippedLines, 0u);
  const HistoryEntry& entry = history.entries[0];
  // Both sides are compared as whole microseconds, the resolution of the history. A comparison of
  // doubles could differ in the last bit without meaning anything.
  EXPECT_EQ(entry.total.count(), Microseconds(o["seconds"]));
  EXPECT_EQ(entry.firstPass.count(), Microseconds(o["first_pass_seconds"]));
  EXPECT_EQ(entry.start, o.value("started", ""));
  EXPECT_EQ(entry.kernel, o.value("kernel", ""));
  EXPECT_TRUE(entry.verified);
  // The folder had no history before this run, so its own total is the best one.
  EXPECT_EQ(Microseconds(o["best_precise_seconds"]), entry.total.count());
  EXPECT_TRUE(bytes.starts_with(kHistoryHeader));
  // The machine, as the system's own tools see it and as the JSON says.
  EXPECT_EQ(entry.machine.os,
            CommandOutput("uname -s") + " " + CommandOutput("uname -r"));
  // The history holds the same figures as the JSON's machine object but through another path:
  // written as text and parsed back here.
  EXPECT_EQ(entry.machine.logicalProcessors, std::stoi(CommandOutput("nproc")));
  EXPECT_EQ(entry.machine.physicalCores,
            o["machine"].value("physical_cores", -1));
  EXPECT_EQ(entry.machine.memoryBytes, MemTotalBytes());
  EXPECT_GT(entry.machine.peakMemoryBytes, std::uint64_t{1} << 20);
  EXPECT_EQ(entry.machine.timer, "steady_clock (CLOCK_MONOTONIC)");
  // This is an exact comparison of doubles, so the history has to spell the value with enough
  // digits to read back as the same number.
  EXPECT_EQ(entry.machine.timerResolutionSeconds,
            o["machine"].value("timer_resolution_seconds", -1.0));

  // The second run goes into the same folder, so that a best time exists that may belong to
  // another run than the one just printed.
  result = RunProcess(kCli, {"10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> fileLines =
      Lines(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
  // The header and one line for each of the two runs. Lines() splits at "\n", so index 1 is the
  // first run and index 2 the second.
  ASSERT_EQ(fileLines.size(), 3u);
  const std::vector<std::string> first = CsvFields(fileLines[1]);
  const std::vector<std::string> second = CsvFields(fileLines[2]);
  ASSERT_GE(first.size(), 5u);
  ASSERT_GE(second.size(), 5u);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  // The figures as the history file spells them: first pass and total of
  // this run, the lesser total of the two runs, the kernel.
  std::smatch m;
  // regex_match demands the whole line, so nothing may stand before or behind the figures. The
  // matches in m point into lines[4], which must stay unchanged while m is read.
  ASSERT_TRUE(std::regex_match(
      lines[4], m,
      std::regex(R"(first pass (\d+\.\d{6}) s, total (\d+\.\d{6}) s, )"
                 R"(best (\d+\.\d{6}) s, method machin, kernel ([a-z0-9]+), )"
                 R"(verified, threads 1)")))
      << lines[4];
  EXPECT_EQ(m[1], second[2]);
  EXPECT_EQ(m[2], second[3]);
  // The two totals are compared as numbers, but the text of the lesser one is what has to appear,
  // since the fifth line spells its figures as the history does.
  EXPECT_EQ(m[3],
            std::stod(first[3]) < std::stod(second[3]) ? first[3] : second[3]);
  EXPECT_EQ(m[4], second[4]);
}

TEST(Cli, RepeatRunsAndSummarises) {
  ScratchDirectory dir;
  auto result = RunProcess(kCli, {"--json", "--repeat", "3", "10000"},
                           dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("digits", 0), 10000);
  const Json runs = o.value("runs", Json::array());
  ASSERT_EQ(runs.size(), 3u);
  // The totals stay in the order of the runs, for the comparison with the history further down.
  // The statistics are taken from a sorted copy.
  std::vector<std::int64_t> totals;
  for (const Json& run : runs) totals.push_back(Microseconds(run["seconds"]));
  const Json s = o["statistics"];
  EXPECT_EQ(s.value("count", 0), 3);
  std::vector<std::int64_t> sorted = totals;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Microseconds(s["min_seconds"]), sorted[0]);
  // With three runs the median is the middle one, index 1, and needs no averaging.
  EXPECT_EQ(Microseconds(s["median_seconds"]), sorted[1]);
  EXPECT_EQ(Microseconds(s["max_seconds"]), sorted[2]);
  EXPECT_GE(s["relative_spread"].get<double>(), 0.0);
  // The mean and the sample standard deviation of the runs' totals, and the
  // warning exactly when the spread is above 10 %.
  double sum = 0;
  for (const std::int64_t t : totals) sum += static_cast<double>(t);
  const double mean = sum / 3;
  double squares = 0;
  for (const std::int64_t t : totals) {
    // The squares are summed around the mean and later divided by 2, one less than the three runs,
    // which makes it the sample deviation. The tolerance of one microsecond allows for the
    // rounding of the printed values.
    squares +=
        (static_cast<double>(t) - mean) * (static_cast<double>(t) - mean);
  }
  EXPECT_NEAR(Microseconds(s["mean_seconds"]), mean, 1.0);
  EXPECT_NEAR(Microseconds(s["standard_deviation_seconds"]),
              std::sqrt(squares / 2), 1.0);
  // The spread is the range divided by the median. Totals of 1000, 1050 and 1120 would give 120 /
  // 1050, about 11.4 %, which is above the limit and has to bring the warning.
  const bool large = static_cast<double>(sorted[2] - sorted[0]) /
                         static_cast<double>(sorted[1]) >
                     0.10;
  EXPECT_EQ(s.value("large_spread", !large), large);
  // The warning is compared with large in both directions, so it must appear when the spread is
  // large and stay away when it is not. That keeps the test valid whatever times the machine
  // happens to give.
  EXPECT_EQ(result.err.find("dorvane-cli: warning: the total times spread ") !=
                std::string::npos,
            large)
      << result.err;
  // Every run is logged, recorded and in the history, in order.
  const RunHistory history =
      ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(history.entries[i].total.count(), totals[i]);
  }
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").size(), 3 * 75u);

  result = RunProcess(kCli, {"--repeat", "2", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // Two runs of five lines each and the statistics line, which is therefore at index 10.
  ASSERT_EQ(lines.size(), 11u) << result.out;
  EXPECT_TRUE(Matches(
      lines[10],
      R"(^10000 digits, 2 verified runs: min \d+\.\d{6} s, median \d+\.\d{6} s, )"
      R"(max \d+\.\d{6} s, spread \d+\.\d\d %; fastest run's first pass \d+\.\d{6} s; )"
      R"(mean \d+\.\d{6} s, standard deviation \d+\.\d{6} s$)"))
      << lines[10];

  // The summary only: the statistics line, or an object without the runs.
  result = RunProcess(kCli, {"--repeat", "2", "--summary", "10000"},
                      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // --summary leaves out the five lines of each run but not the runs' work: they still go into the
  // history, as the count at the end shows.
  ASSERT_EQ(Lines(result.out).size(), 1u) << result.out;
  EXPECT_TRUE(result.out.starts_with("10000 digits, 2 verified runs: min "))
      << result.out;
  result = RunProcess(kCli, {"--json", "--summary", "--repeat", "2", "10000"},
                      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json summary = ParseJson(result.out);
  EXPECT_FALSE(summary.contains("runs")) << result.out;
  EXPECT_EQ(summary.value("run_count", 0), 2);
  EXPECT_EQ(summary["statistics"].value("count", 0), 2);
  // The runs of the whole test in one folder: 3 + 2 + 2 + 2.
  EXPECT_EQ(
      ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""))
          .entries.size(),
      9u);
}

// The fifth line and the JSON say how many threads ran, and what was asked
// for when that differs: a Machin pass of 10000 digits keeps no 99 threads
// busy.
TEST(Cli, TheThreadsThatRanAreNamedBesideTheRequest) {
  ScratchDirectory dir;
  auto result =
      RunProcess(kCli, {"--threads", "99", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  std::smatch m;
  // How many threads ran depends on the machine, so the number is captured here and compared with
  // the JSON of a second run below, which asks for the same work.
  ASSERT_TRUE(std::regex_search(
      lines[4], m,
      std::regex(R"(, verified, threads (\d+) \(99 asked for\)$)")))
      << lines[4];
  const int ran = std::stoi(m[1]);
  EXPECT_LT(ran, 99);
  result = RunProcess(kCli, {"--json", "--threads", "99", "10000"},
                      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("threads", 0), ran);
  EXPECT_EQ(o.value("requested_threads", 0), 99);

  result = RunProcess(kCli, {"10000"}, dir.path().string());
  lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  // When the request and the threads that ran agree, nothing stands in brackets behind the number.
  EXPECT_TRUE(lines[4].ends_with(", verified, threads 1")) << lines[4];
}

TEST(Cli, HistorySummarisesAndWritesNothing) {
  ScratchDirectory dir;
  // These lines end with the version and carry no method. They are still read, and the text output
  // below lists them under machin. The bytes are spelled out by hand, so this holds the reading of
  // such lines even if the writer changes.
  std::string file(kHistoryHeader);
  file +=
      "1999-06-19T14:21:01+00:00,10000,0.000700,0.001400,avx3,1,cpu,true,1.0."
      "0\r\n";
  file +=
      "1999-06-19T14:21:02+00:00,10000,0.000800,0.001600,avx3,1,cpu,true,1.0."
      "0\r\n";
  file += "not a line\r\n";
  file +=
      "1999-06-19T14:21:03+00:00,10000,0.000100,0.001000,avx3,1,cpu,false,1.0."
      "0\r\n";
  file +=
      "1999-06-19T14:21:04+00:00,30000,0.030000,0.050000,sse4,1,cpu,true,1.0."
      "0\r\n";
  testing::WriteBytes(dir.path() / kHistoryFileName, file);

  auto result = RunProcess(kCli, {"--history", "--json"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const Json o = ParseJson(result.out);
  EXPECT_EQ(o.value("file", ""), "pi-history.csv");
  EXPECT_EQ(o.value("runs", 0), 4);
  EXPECT_EQ(o.value("skipped_lines", 0), 1);
  const Json counts = o.value("digit_counts", Json::array());
  ASSERT_EQ(counts.size(), 2u);
  const Json ten = counts[0];
  EXPECT_EQ(ten.value("digits", 0), 10000);
  EXPECT_EQ(ten.value("runs", 0), 3);
  // The best is 1400 although a run of 1000 microseconds is in the file, because that one is
  // unverified. The median is over the verified runs too: (1400 + 1600) / 2 = 1500. The latest is
  // simply the last run of the count, verified or not, and so 1000.
  EXPECT_EQ(Microseconds(ten["best_seconds"]), 1400);
  EXPECT_EQ(Microseconds(ten["median_seconds"]), 1500);
  EXPECT_EQ(Microseconds(ten["latest_seconds"]), 1000);
  EXPECT_EQ(ten.value("unverified", 0), 1);
  EXPECT_EQ(counts[1].value("digits", 0), 30000);

  // A count without runs still gets a row, with dashes for what cannot be given, while the first
  // line goes on counting the whole file.
  result = RunProcess(kCli, {"--history", "20000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(
      result.out,
      "pi-history.csv: 4 runs, 1 lines skipped\n"
      " digits     method threads  runs      best s    median s    latest s"
      "  unverified\n"
      "  20000          -       -     0           -           -           -"
      "           0\n");
  result = RunProcess(kCli, {"--history", "10000"}, dir.path().string());
  EXPECT_NE(
      result.out.find(
          "  10000     machin       1     3    0.001400    0.001500    0.001000"
          "           1\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(DirectoryEntries(dir.path()),
            std::vector<std::string>{kHistoryFileName});
  // The line that could not be read stays in the file too: it is skipped in the summary and not
  // tidied away.
  EXPECT_EQ(ReadBytes(dir.path() / kHistoryFileName), file);

  // A value wider than its column widens the column, and a space stays
  // between the columns.
  testing::WriteBytes(
      dir.path() / kHistoryFileName,
      std::string(kHistoryHeader) +
          "1999-06-19T14:21:01+00:00,10000000,9000.000000,123456789.000000,"
          "avx3,1,cpu,true,1.0.0\r\n");
  // The total of 123456789.000000 takes 16 characters. The best, median and latest columns widen
  // with their headings, so the row still lines up with them.
  result = RunProcess(kCli, {"--history"}, dir.path().string());
  EXPECT_EQ(
      result.out,
      "pi-history.csv: 1 runs, 0 lines skipped\n"
      "   digits     method threads  runs           best s         median s"
      "         latest s  unverified\n"
      " 10000000     machin       1     1 123456789.000000 123456789.000000 "
      "123456789.000000           0\n");

  // An empty folder has no history, and gets no file.
  ScratchDirectory empty;
  // Having no history is an ordinary answer with status 0, not an error.
  result = RunProcess(kCli, {"--history"}, empty.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "pi-history.csv: 0 runs, 0 lines skipped\n");
  EXPECT_TRUE(DirectoryEntries(empty.path()).empty());
}

// One count run by both methods and on two thread counts: a row for each
// work, with the median of its own runs only.
TEST(Cli, HistoryKeepsMethodsAndThreadCountsApart) {
  ScratchDirectory dir;
  std::string file(kHistoryHeader);
  // The kernel follows from the method, as it would in real runs, so the rows differ in kernel as
  // well as in method.
  const auto line = [&file](std::int64_t us, const char* method,
                            std::int32_t threads) {
    file += FixtureLine(1000000, us,
                        std::string(method) == "machin" ? "avx2" : "gmp",
                        threads, true, method);
  };
  // The runs are interleaved on purpose: a summary that grouped only neighbouring lines, or that
  // mixed the thread counts, would give other medians.
  line(32000000, "machin", 1);
  line(510000, "chudnovsky", 1);
  line(9000000, "machin", 4);
  line(33000000, "machin", 1);
  line(520000, "chudnovsky", 1);
  line(8000000, "machin", 4);
  line(31000000, "machin", 1);
  line(500000, "chudnovsky", 4);
  testing::WriteBytes(dir.path() / kHistoryFileName, file);

  const auto json =
      RunProcess(kCli, {"--json", "--history", "1000000"}, dir.path().string());
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const Json rows = ParseJson(json.out).value("digit_counts", Json::array());
  // The rows are expected by method and then by threads, not in the file's order. Machin on one
  // thread ran 32, 33 and 31 s, so its median is 32 s; on four threads it ran 9 and 8 s, so the
  // median is the mean of the two, 8.5 s.
  const struct {
    const char* method;
    int threads;
    int runs;
    std::int64_t best;
    std::int64_t median;
  } expected[] = {
      {"chudnovsky", 1, 2, 510000, 515000},
      {"chudnovsky", 4, 1, 500000, 500000},
      {"machin", 1, 3, 31000000, 32000000},
      {"machin", 4, 2, 8000000, 8500000},
  };
  // The size is asserted first because the loop indexes both lists with the same number.
  ASSERT_EQ(rows.size(), std::size(expected)) << json.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].method + std::to_string(expected[i].threads));
    EXPECT_EQ(rows[i].value("digits", 0), 1000000);
    EXPECT_EQ(rows[i].value("method", ""), expected[i].method);
    EXPECT_EQ(rows[i].value("threads", 0), expected[i].threads);
    EXPECT_EQ(rows[i].value("runs", 0), expected[i].runs);
    EXPECT_EQ(Microseconds(rows[i]["best_seconds"]), expected[i].best);
    EXPECT_EQ(Microseconds(rows[i]["median_seconds"]), expected[i].median);
  }

  const auto text =
      RunProcess(kCli, {"--history", "1000000"}, dir.path().string());
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  // The count of runs, the headings and four rows. Machin's rows stand last, at 4 and 5. Their
  // latest times, 31 and 8 s, are those of the last line written for each.
  ASSERT_EQ(lines.size(), 6u) << text.out;
  EXPECT_EQ(lines[4],
            " 1000000     machin       1     3   31.000000   32.000000"
            "   31.000000           0");
  EXPECT_EQ(lines[5],
            " 1000000     machin       4     2    8.000000    8.500000"
            "    8.000000           0");
}

// The value of the "name: value" line of a result file.
std::string SharedValue(const std::string& text, const std::string& name) {
  // The line end before the name ties the match to the start of a line, and the colon to its end,
  // so "digits" finds neither "last_digits" nor "digits_sha256". The first line of the file has no
  // line end before it and cannot be found this way.
  const std::size_t start = text.find("\r\n" + name + ": ");
  if (start == std::string::npos) return {};
  // The two 2s are the CR LF before the name and the ": " behind it. For "\r\ndigits: 10000\r\n"
  // the match is at 0, the value begins at 2 + 6 + 2 = 10 and the next line end is at 15, which
  // gives the five characters "10000".
  const std::size_t value = start + 2 + name.size() + 2;
  return text.substr(value, text.find("\r\n", value) - value);
}

// The text with the value of one line replaced.
std::string WithValue(std::string text, const std::string& name,
                      const std::string& value) {
  // The line must be there: for an absent name find() gives npos and the position computed from it
  // means nothing. The old value's length tells how much to replace, so the new one may be shorter
  // or longer.
  const std::string old = SharedValue(text, name);
  const std::size_t at = text.find("\r\n" + name + ": ") + 2 + name.size() + 2;
  return text.replace(at, old.size(), value);
}

// A verified run's result file says what ran and hashes pi.dat as sha256sum
// does; it passes --check-result as written, and is refused once edited.
TEST(Cli, AResultFileToShareIsCheckedAndRefusedWhenEdited) {
  ScratchDirectory dir;
  const auto run = RunProcess(
      kCli, {"--json", "--result", "share.txt", "10000"}, dir.path().string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json o = ParseJson(run.out);
  EXPECT_EQ(o.value("result_file", ""), "share.txt");
  // Read once before anything is changed; the rows below are edits of this text, so the file
  // share.txt itself stays as the program wrote it.
  const std::string text = BytesOf(dir.path() / "share.txt");
  ASSERT_TRUE(text.starts_with("dorvane result 1\r\n")) << text;
  // Every line ends CR LF.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            std::count(text.begin(), text.end(), '\r'));
  EXPECT_TRUE(text.ends_with("\r\n"));
  EXPECT_EQ(SharedValue(text, "digits"), "10000");
  EXPECT_EQ(SharedValue(text, "method"), "machin");
  EXPECT_EQ(SharedValue(text, "threads"), "1");
  EXPECT_EQ(SharedValue(text, "verified"), "true");
  EXPECT_EQ(SharedValue(text, "kernel"), o.value("kernel", ""));
  // Both are brought to the same spelling, from whole microseconds, so the file and the JSON must
  // agree to the last digit printed.
  EXPECT_EQ(SharedValue(text, "total_seconds"),
            PreciseSecondsText(
                std::chrono::microseconds(Microseconds(o["seconds"]))));
  EXPECT_EQ(SharedValue(text, "digits_sha256"), o.value("digits_sha256", ""));
  // The last 50 decimals: the substring begins at 10000 - 50 = 9950.
  EXPECT_EQ(SharedValue(text, "last_digits"),
            testing::PiDecimals(10000).substr(10000 - 50));
  EXPECT_EQ(SharedValue(text, "logical_processors"), CommandOutput("nproc"));
  // The system's tool gives a second opinion where it is installed. The check after it uses the
  // project's own hash and runs in either case.
  if (fs::exists("/usr/bin/sha256sum")) {
    EXPECT_EQ(SharedValue(text, "pi_dat_sha256"),
              CommandOutput("cd '" + dir.path().string() +
                            "' && sha256sum pi.dat | cut -d' ' -f1"));
  }
  EXPECT_EQ(SharedValue(text, "pi_dat_sha256"),
            Sha256HexOf(BytesOf(dir.path() / "pi.dat")));

  auto check =
      RunProcess(kCli, {"--check-result", "share.txt"}, dir.path().string());
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_TRUE(
      check.out.starts_with("share.txt: intact: 10000 digits by "
                            "machin, threads 1, total "))
      << check.out;

  // The rows fall into two kinds. A changed value leaves the lines in their form, so the file is
  // read and its checksum no longer fits. A missing line or bare "\n" line ends break the form
  // itself, and the file is refused before the checksum counts.
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } rows[] = {
      {"a faster time", WithValue(text, "total_seconds", "0.000001"), "edited"},
      {"another count", WithValue(text, "digits", "100000"), "edited"},
      {"another digits hash",
       WithValue(text, "digits_sha256", std::string(64, 'a')), "edited"},
      {"another pi.dat hash",
       WithValue(text, "pi_dat_sha256", std::string(64, 'b')), "edited"},
      {"a checksum made up",
       WithValue(text, "checksum", "hmac-sha256 " + std::string(64, '0')),
       "edited"},
      {"a line taken out",
       std::regex_replace(text, std::regex("cpu: [^\r]*\r\n"), ""),
       "not a result file"},
      {"line ends of another system",
       std::regex_replace(text, std::regex("\r\n"), "\n"), "not a result file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Guards the rows themselves: if a replacement found nothing to replace, the text would be the
    // intact file and the row would test nothing.
    ASSERT_NE(row.text, text);
    testing::WriteBytes(dir.path() / "edited.txt", row.text);
    check =
        RunProcess(kCli, {"--check-result", "edited.txt"}, dir.path().string());
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_EQ(check.out, "");
    // The message is put together from the reason: "edited" goes on with the explanation about the
    // checksum, "not a result file" with " of dorvane-cli".
    EXPECT_EQ(check.err, "dorvane-cli: edited.txt: " + std::string(row.reason) +
                             (std::string(row.reason) == "edited"
                                  ? ": its checksum does not match its lines\n"
                                  : " of dorvane-cli\n"));
  }
}

// A result file is never written over the program's own files, and the run
// is not started.
TEST(Cli, AResultFileNeverReplacesTheProgramsOwnFiles) {
  ScratchDirectory dir;
  // A first run creates the program's files, so that there is something the refused commands could
  // damage.
  ASSERT_EQ(RunProcess(kCli, {"10000"}, dir.path().string()).exitStatus, 0);
  fs::create_directory(dir.path() / "sub");
  for (const char* target : {"pi.dat", "pi.log", "kiroku.dat", "pi-history.csv",
                             "sub/pi.dat", "./pi.log"}) {
    SCOPED_TRACE(target);
    // The log is the witness that no run took place, since each run adds a line of 75 bytes to it.
    const std::string before = BytesOf(dir.path() / "pi.log");
    const std::string dat = BytesOf(dir.path() / "pi.dat");
    const auto result =
        RunProcess(kCli, {"--result", target, "10000"}, dir.path().string());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("one of the program's own data files"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(BytesOf(dir.path() / "pi.log"), before);
    EXPECT_EQ(BytesOf(dir.path() / "pi.dat"), dat);
  }
  // Another name of pi.dat, a hard link.
  fs::create_hard_link(dir.path() / "pi.dat", dir.path() / "other.txt");
  // The name other.txt says nothing about pi.dat, so the refusal has to come from both names being
  // the same file.
  const auto linked =
      RunProcess(kCli, {"--result", "other.txt", "10000"}, dir.path().string());
  EXPECT_EQ(linked.exitStatus, 1) << linked.err;
  // sub/pi.dat was refused by its name although no such file existed, and the refusal must not
  // have created it.
  EXPECT_FALSE(fs::exists(dir.path() / "sub" / "pi.dat"));
}

// A result file that cannot be written fails the command after the run's
// own lines, naming the file; the run itself is saved.
TEST(Cli, AnUnwritableResultFileFailsWithOneAfterTheRun) {
  ScratchDirectory dir;
  fs::create_directory(dir.path() / "share.txt");
  const auto result =
      RunProcess(kCli, {"--result", "share.txt", "10000"}, dir.path().string());
  // The status tells a script that the file to share is absent, though the computation itself
  // succeeded and its five lines were printed.
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "dorvane-cli: share.txt: Is a directory\n");
  EXPECT_EQ(Lines(result.out).size(), 5u) << result.out;
  EXPECT_EQ(BytesOf(dir.path() / "pi.log").size(), 75u);
  EXPECT_TRUE(fs::is_directory(dir.path() / "share.txt"));
}

TEST(Cli, AnUnwritableHistoryFailsWithOne) {
  ScratchDirectory dir;
  // The directory takes the history's place, so the run's line cannot be added. The computation
  // still ends with its log line written, 75 bytes, and only the status and the message show the
  // loss.
  fs::create_directory(dir.path() / kHistoryFileName);
  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi-history.csv"), std::string::npos) << result.err;
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").size(), 75u);
}

}  // namespace
}  // namespace dorvane::testing
