// dorvane-cli as scripts meet it: its command line, its output and its
// files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "files/record_file.h"
#include "files/run_history.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_directory.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using testing::RunProcess;

const std::string kCli = DORVANE_CLI_PATH;

using testing::DirectoryEntries;
using testing::ReadBytes;
using testing::RecordLines;
using testing::ScratchDirectory;

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithTwoAndAMessageAndTouchesNoFile) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, GetParam().args, dir.path().string());
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("dorvane-cli: "), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoArgument", {}}, UsageCase{"BelowTheLeast", {"999"}},
        UsageCase{"AboveTheMost", {"10000001"}},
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
        UsageCase{"HistoryTwice", {"--history", "--history"}}),
    [](const auto& row) { return row.param.name; });

TEST(Cli, HelpPrintsTheUsage) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"--help"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("Usage: dorvane-cli DIGITS"), std::string::npos);
  EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST(Cli, RecordsOfAMissingAndAFilledRecordFile) {
  ScratchDirectory dir;
  auto result = RunProcess(kCli, {"--records"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected;
  const char* labels[] = {"    1", "    2", "    3", "    4", "    5",
                          "    6", "    7", "    8", "    9", "   10"};
  for (const char* label : labels) {
    expected += std::string(label) + "万桁  -- まだ未計算です。\n";
  }
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), testing::TenNoRecordLines());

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
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << "\n"
      << result.out;
  const QJsonObject o = doc.object();
  EXPECT_EQ(o.value("digits").toInt(), 10000);
  ASSERT_TRUE(o.value("first_pass_seconds").isDouble());
  ASSERT_TRUE(o.value("seconds").isDouble());
  EXPECT_GE(o.value("seconds").toDouble(),
            o.value("first_pass_seconds").toDouble());
  EXPECT_TRUE(
      QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)")
          .match(o.value("started").toString())
          .hasMatch())
      << o.value("started").toString().toStdString();
  EXPECT_FALSE(o.value("kernel").toString().isEmpty());
  EXPECT_TRUE(o.value("verified").toBool());
  EXPECT_EQ(o.value("check").toString(), "fingerprint");
  EXPECT_EQ(o.value("threads").toInt(), 1);
  ASSERT_TRUE(o.value("best_seconds").isDouble());
  EXPECT_EQ(o.value("best_seconds").toInt(),
            static_cast<int>(o.value("seconds").toDouble()));
}

// The terminal runs the window's command: the same lines and files, byte for
// byte where no clock is involved.
TEST(Cli, AFullRunWritesTheFilesOfTheWindowsCommand) {
  ScratchDirectory cliDir;
  const auto result = RunProcess(kCli, {"10000"}, cliDir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QStringList lines =
      QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
  // The design's four lines, then the precise figures.
  ASSERT_EQ(lines.size(), 5) << result.out;
  EXPECT_TRUE(lines[4].startsWith("first pass ")) << result.out;
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("計算開始日時：")));
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("      ５の除算を終了。")));
  EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8("  ２３９の除算を終了。")));
  EXPECT_EQ(lines[3], QString::fromUtf8("計算結果をpi.datに出力しました。"));

  testing::CurrentScratchDirectory windowDir;
  testing::RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui);
  ASSERT_TRUE(outcome.verified);
  ASSERT_EQ(ui.lines.size(), 4u);
  // The same lines but for the clock readings in them.
  EXPECT_EQ(QString::fromStdString(ui.lines[3]), lines[3]);
  for (const int i : {1, 2}) {
    const std::string& line = ui.lines[i];
    const std::string afterTime = line.substr(line.find("秒") + 3);
    EXPECT_FALSE(afterTime.empty()) << line;
    EXPECT_TRUE(lines[i].endsWith(QString::fromStdString(afterTime))) << line;
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::None);

  EXPECT_EQ(ReadBytes(cliDir.path() / "pi.dat"),
            ReadBytes(windowDir.path() / "pi.dat"));
  const std::string cliLog = ReadBytes(cliDir.path() / "pi.log").value_or("");
  const std::string windowLog =
      ReadBytes(windowDir.path() / "pi.log").value_or("");
  ASSERT_EQ(cliLog.size(), 75u);
  ASSERT_EQ(windowLog.size(), 75u);
  EXPECT_EQ(cliLog.substr(0, 12), windowLog.substr(0, 12));    // digit count
  EXPECT_EQ(cliLog.substr(26, 23), windowLog.substr(26, 23));  // fixed text
  EXPECT_EQ(cliLog.substr(73), "\r\n");
  const std::string cliRecord =
      ReadBytes(cliDir.path() / "kiroku.dat").value_or("");
  EXPECT_EQ(cliRecord, RecordLines({std::atoi(cliRecord.c_str()), NoRecord,
                                    NoRecord, NoRecord, NoRecord, NoRecord,
                                    NoRecord, NoRecord, NoRecord, NoRecord}));
  EXPECT_EQ(
      DirectoryEntries(cliDir.path()),
      (std::vector<std::string>{"kiroku.dat", "pi-history.csv",
                                "pi-history.digest", "pi.dat", "pi.log"}));
}

// A count off the list: the window's four lines, then the check by the
// second formula; pi.dat holds exactly the digits asked for; no record.
TEST(Cli, AnyCountIsVerifiedByTheSecondFormula) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"4321"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QStringList lines =
      QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << result.out;
  EXPECT_EQ(lines[3], QString::fromUtf8("計算結果をpi.datに出力しました。"));
  EXPECT_TRUE(QRegularExpression(
                  R"(, verified by the second formula, check \d+\.\d{6} s$)")
                  .match(lines[4])
                  .hasMatch())
      << lines[4].toStdString();
  EXPECT_EQ(ReadBytes(dir.path() / "pi.dat"),
            testing::PlainResultLayout(testing::PiDecimals(4321)));
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), testing::TenNoRecordLines());
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").substr(0, 8),
            "    4321");

  const auto json = RunProcess(kCli, {"--json", "4321"}, dir.path().string());
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  const QJsonObject o =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_TRUE(o.value("verified").toBool());
  EXPECT_EQ(o.value("check").toString(), "second formula");
  EXPECT_TRUE(o.value("check_seconds").isDouble());
  EXPECT_TRUE(o.value("best_seconds").isNull());
}

TEST(Cli, AnUnwritableResultFailsWithOne) {
  ScratchDirectory dir;
  fs::create_directory(dir.path() / "pi.dat");
  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi.dat"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.path() / "pi.log"));
}

QJsonObject ParseJson(const std::string& text) {
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << "\n"
      << text;
  return doc.object();
}

// The seconds of a JSON number as the history writes them.
std::string SecondsText(const QJsonValue& value) {
  return PreciseSecondsText(
      std::chrono::microseconds(std::llround(value.toDouble() * 1e6)));
}

// Each run adds one history line whose seconds are the JSON's, to the
// microsecond; the fifth text line gives the precise figures.
TEST(Cli, EveryRunAddsOneHistoryLineWithItsPreciseTimes) {
  ScratchDirectory dir;
  auto result = RunProcess(kCli, {"--json", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QJsonObject o = ParseJson(result.out);
  EXPECT_GT(o.value("seconds").toDouble(), 0.0);
  EXPECT_EQ(o.value("threads").toInt(), 1);
  const std::string bytes =
      ReadBytes(dir.path() / kHistoryFileName).value_or("");
  RunHistory history = ParseRunHistory(bytes);
  ASSERT_EQ(history.entries.size(), 1u);
  EXPECT_EQ(history.skippedLines, 0u);
  const HistoryEntry& entry = history.entries[0];
  EXPECT_EQ(PreciseSecondsText(entry.total), SecondsText(o.value("seconds")));
  EXPECT_EQ(PreciseSecondsText(entry.firstPass),
            SecondsText(o.value("first_pass_seconds")));
  EXPECT_EQ(entry.start, o.value("started").toString().toStdString());
  EXPECT_EQ(entry.kernel, o.value("kernel").toString().toStdString());
  EXPECT_TRUE(entry.verified);
  EXPECT_EQ(SecondsText(o.value("best_precise_seconds")),
            PreciseSecondsText(entry.total));
  EXPECT_TRUE(bytes.starts_with(kHistoryHeader));

  result = RunProcess(kCli, {"10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  history =
      ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 2u);
  const QStringList lines =
      QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 5) << result.out;
  const HistoryEntry& second = history.entries[1];
  const auto best = std::min(entry.total, second.total);
  EXPECT_EQ(lines[4].toStdString(),
            "first pass " + PreciseSecondsText(second.firstPass) +
                " s, total " + PreciseSecondsText(second.total) + " s, best " +
                PreciseSecondsText(best) + " s, kernel " + second.kernel +
                ", verified");
}

TEST(Cli, RepeatRunsAndSummarises) {
  ScratchDirectory dir;
  auto result = RunProcess(kCli, {"--json", "--repeat", "3", "10000"},
                           dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QJsonObject o = ParseJson(result.out);
  EXPECT_EQ(o.value("digits").toInt(), 10000);
  const QJsonArray runs = o.value("runs").toArray();
  ASSERT_EQ(runs.size(), 3);
  std::vector<std::string> totals;
  for (const QJsonValue& run : runs) {
    totals.push_back(SecondsText(run.toObject().value("seconds")));
  }
  const QJsonObject s = o.value("statistics").toObject();
  EXPECT_EQ(s.value("count").toInt(), 3);
  std::vector<std::string> sorted = totals;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) {
              return std::stod(a) < std::stod(b);
            });
  EXPECT_EQ(SecondsText(s.value("min_seconds")), sorted[0]);
  EXPECT_EQ(SecondsText(s.value("median_seconds")), sorted[1]);
  EXPECT_EQ(SecondsText(s.value("max_seconds")), sorted[2]);
  EXPECT_GE(s.value("relative_spread").toDouble(), 0.0);
  // Every run is logged, recorded and in the history, in order.
  const RunHistory history =
      ParseRunHistory(ReadBytes(dir.path() / kHistoryFileName).value_or(""));
  ASSERT_EQ(history.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(PreciseSecondsText(history.entries[i].total), totals[i]);
  }
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").size(), 3 * 75u);

  result = RunProcess(kCli, {"--repeat", "2", "10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QStringList lines =
      QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 11) << result.out;
  EXPECT_TRUE(
      QRegularExpression(
          R"(^10000 digits, 2 verified runs: min \d+\.\d{6} s, median \d+\.\d{6} s, )"
          R"(max \d+\.\d{6} s, spread \d+\.\d\d %; fastest run's first pass \d+\.\d{6} s$)")
          .match(lines[10])
          .hasMatch())
      << lines[10].toStdString();
}

TEST(Cli, HistorySummarisesAndWritesNothing) {
  ScratchDirectory dir;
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
  const QJsonObject o = ParseJson(result.out);
  EXPECT_EQ(o.value("runs").toInt(), 4);
  EXPECT_EQ(o.value("skipped_lines").toInt(), 1);
  const QJsonArray counts = o.value("digit_counts").toArray();
  ASSERT_EQ(counts.size(), 2);
  const QJsonObject ten = counts[0].toObject();
  EXPECT_EQ(ten.value("digits").toInt(), 10000);
  EXPECT_EQ(ten.value("runs").toInt(), 3);
  EXPECT_EQ(SecondsText(ten.value("best_seconds")), "0.001400");
  EXPECT_EQ(SecondsText(ten.value("median_seconds")), "0.001500");
  EXPECT_EQ(SecondsText(ten.value("latest_seconds")), "0.001000");
  EXPECT_EQ(ten.value("unverified").toInt(), 1);
  EXPECT_EQ(counts[1].toObject().value("digits").toInt(), 30000);

  result = RunProcess(kCli, {"--history", "20000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "pi-history.csv: 4 runs, 1 lines skipped\n"
            " digits  runs      best s    median s    latest s  unverified\n"
            "  20000     0           -           -           -           0\n");
  result = RunProcess(kCli, {"--history", "10000"}, dir.path().string());
  EXPECT_NE(
      result.out.find(
          "  10000     3    0.001400    0.001500    0.001000           1\n"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(DirectoryEntries(dir.path()),
            std::vector<std::string>{kHistoryFileName});
  EXPECT_EQ(ReadBytes(dir.path() / kHistoryFileName), file);

  // An empty folder has no history, and gets no file.
  ScratchDirectory empty;
  result = RunProcess(kCli, {"--history"}, empty.path().string());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "pi-history.csv: 0 runs, 0 lines skipped\n");
  EXPECT_TRUE(DirectoryEntries(empty.path()).empty());
}

TEST(Cli, AnUnwritableHistoryFailsWithOne) {
  ScratchDirectory dir;
  fs::create_directory(dir.path() / kHistoryFileName);
  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi-history.csv"), std::string::npos) << result.err;
  EXPECT_EQ(ReadBytes(dir.path() / "pi.log").value_or("").size(), 75u);
}

}  // namespace
}  // namespace dorvane
