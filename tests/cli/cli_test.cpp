// dorvane-cli as scripts meet it: its command line, its output and its
// files.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "tests/cli/run_process.h"
#include "tests/files/scratch_directory.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using testing::RunProcess;

const std::string kCli = DORVANE_CLI_PATH;

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (fs::temp_directory_path() / "dorvane-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  fs::path path_;
};

// The bytes of a file, or nothing when it cannot be read.
std::string ReadBytes(const fs::path& path) {
  return files_test::ReadBytes(path.string()).value_or("");
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ExitsWithTwoAndAMessageAndTouchesNoFile) {
  TempDir dir;
  const auto result = RunProcess(kCli, GetParam().args, dir.str());
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("dorvane-cli: "), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(dir.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, UsageError,
    ::testing::Values(
        UsageCase{"NoArgument", {}},
        UsageCase{"OtherNumber", {"12345"}},
        UsageCase{"NotAMultiple", {"15000"}},
        UsageCase{"TooLarge", {"110000"}},
        UsageCase{"LeadingZero", {"010000"}},
        UsageCase{"WithSpace", {" 10000"}},
        UsageCase{"Negative", {"-10000"}},
        UsageCase{"Text", {"abc"}},
        UsageCase{"TwoNumbers", {"10000", "20000"}},
        UsageCase{"UnknownOption", {"--fast"}},
        UsageCase{"JsonWithoutDigits", {"--json"}},
        UsageCase{"JsonWithText", {"--json", "ten"}},
        UsageCase{"JsonTwice", {"--json", "--json", "10000"}},
        UsageCase{"RecordsWithDigits", {"--records", "10000"}},
        UsageCase{"HelpWithMore", {"--help", "x"}}),
    [](const auto& row) { return row.param.name; });

TEST(Cli, HelpPrintsTheUsage) {
  TempDir dir;
  const auto result = RunProcess(kCli, {"--help"}, dir.str());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("Usage: dorvane-cli DIGITS"), std::string::npos);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(Cli, RecordsOfAMissingAndAFilledRecordFile) {
  TempDir dir;
  auto result = RunProcess(kCli, {"--records"}, dir.str());
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected;
  const char* labels[] = {"    1", "    2", "    3", "    4", "    5",
                          "    6", "    7", "    8", "    9", "   10"};
  for (const char* label : labels) {
    expected += std::string(label) + "万桁  -- まだ未計算です。\n";
  }
  EXPECT_EQ(result.out, expected);
  std::string tenNoRecords;
  for (int i = 0; i < 10; ++i) tenNoRecords += "-1\r\n";
  EXPECT_EQ(ReadBytes(dir.path() / "kiroku.dat"), tenNoRecords);

  std::ofstream(dir.path() / "kiroku.dat", std::ios::binary)
      << "0\r\n59\r\n-1\r\n3600\r\n35999999\r\n36000000\r\n3725\r\n-1\r\n"
         "-1\r\n12\r\n";
  result = RunProcess(kCli, {"--records"}, dir.str());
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
  TempDir dir;
  const auto result = RunProcess(kCli, {"--json", "10000"}, dir.str());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError)
      << error.errorString().toStdString() << "\n" << result.out;
  const QJsonObject o = doc.object();
  EXPECT_EQ(o.value("digits").toInt(), 10000);
  ASSERT_TRUE(o.value("first_pass_seconds").isDouble());
  ASSERT_TRUE(o.value("seconds").isDouble());
  EXPECT_GE(o.value("seconds").toDouble(),
            o.value("first_pass_seconds").toDouble());
  EXPECT_TRUE(QRegularExpression(
                  R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$)")
                  .match(o.value("started").toString())
                  .hasMatch())
      << o.value("started").toString().toStdString();
  EXPECT_FALSE(o.value("kernel").toString().isEmpty());
  EXPECT_TRUE(o.value("verified").toBool());
  ASSERT_TRUE(o.value("best_seconds").isDouble());
  EXPECT_EQ(o.value("best_seconds").toInt(),
            static_cast<int>(o.value("seconds").toDouble()));
}

class RecordingUi final : public CommandUi {
 public:
  void ClearLines() override {}
  void AddLine(std::string_view) override {}
  void ShowBox(std::string_view, std::string_view, BoxIcon) override {}
};

// The terminal runs the window's command: the same files, byte for byte
// where no clock is involved.
TEST(Cli, AFullRunWritesTheFilesOfTheWindowsCommand) {
  TempDir cliDir;
  const auto result = RunProcess(kCli, {"10000"}, cliDir.str());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const QStringList lines =
      QString::fromStdString(result.out).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << result.out;
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("計算開始日時：")));
  EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8("      ５の除算を終了。")));
  EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8("  ２３９の除算を終了。")));
  EXPECT_EQ(lines[3], QString::fromUtf8("計算結果をpi.datに出力しました。"));

  TempDir windowDir;
  const fs::path previous = fs::current_path();
  fs::current_path(windowDir.path());
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui);
  fs::current_path(previous);
  ASSERT_TRUE(outcome.verified);

  EXPECT_EQ(ReadBytes(cliDir.path() / "pi.dat"),
            ReadBytes(windowDir.path() / "pi.dat"));
  const std::string cliLog = ReadBytes(cliDir.path() / "pi.log");
  const std::string windowLog = ReadBytes(windowDir.path() / "pi.log");
  ASSERT_EQ(cliLog.size(), 75u);
  ASSERT_EQ(windowLog.size(), 75u);
  EXPECT_EQ(cliLog.substr(0, 12), windowLog.substr(0, 12));  // digit count
  EXPECT_EQ(cliLog.substr(26, 23), windowLog.substr(26, 23));  // fixed text
  EXPECT_EQ(cliLog.substr(73), "\r\n");
  const std::string cliRecord = ReadBytes(cliDir.path() / "kiroku.dat");
  EXPECT_EQ(cliRecord.substr(cliRecord.find('\n') + 1),
            std::string("-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n"));
  std::vector<std::string> entries = cliDir.Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries,
            (std::vector<std::string>{"kiroku.dat", "pi.dat", "pi.log"}));
}

TEST(Cli, AnUnwritableResultFailsWithOne) {
  TempDir dir;
  fs::create_directory(dir.path() / "pi.dat");
  const auto result = RunProcess(kCli, {"10000"}, dir.str());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("pi.dat"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(dir.path() / "pi.log"));
}

}  // namespace
}  // namespace dorvane
