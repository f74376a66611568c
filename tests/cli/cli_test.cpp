// dorvane-cli as scripts meet it: its command line, its output and its
// files.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "files/record_file.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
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
        UsageCase{"NoArgument", {}}, UsageCase{"OtherNumber", {"12345"}},
        UsageCase{"NotAMultiple", {"15000"}}, UsageCase{"TooLarge", {"110000"}},
        UsageCase{"LeadingZero", {"010000"}},
        UsageCase{"WithSpace", {" 10000"}}, UsageCase{"Negative", {"-10000"}},
        UsageCase{"Text", {"abc"}}, UsageCase{"TwoNumbers", {"10000", "20000"}},
        UsageCase{"UnknownOption", {"--fast"}},
        UsageCase{"JsonWithoutDigits", {"--json"}},
        UsageCase{"JsonWithText", {"--json", "ten"}},
        UsageCase{"JsonTwice", {"--json", "--json", "10000"}},
        UsageCase{"RecordsWithDigits", {"--records", "10000"}},
        UsageCase{"HelpWithMore", {"--help", "x"}}),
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
  ASSERT_EQ(lines.size(), 4) << result.out;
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
  EXPECT_EQ(DirectoryEntries(cliDir.path()),
            (std::vector<std::string>{"kiroku.dat", "pi.dat", "pi.log"}));
}

TEST(Cli, AnUnwritableResultFailsWithOne) {
  ScratchDirectory dir;
  fs::create_directory(dir.path() / "pi.dat");
  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi.dat"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.path() / "pi.log"));
}

}  // namespace
}  // namespace dorvane
