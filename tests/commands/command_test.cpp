// The compute and records commands, driven through a recording front end in
// a fresh working directory each.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_ui.h"
#include "commands/compute_command.h"
#include "commands/fingerprint.h"
#include "commands/messages.h"
#include "commands/records_view.h"
#include "engine/digit_counts.h"
#include "files/file_error.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::RecordingUi;
using testing::TenNoRecordLines;

TEST(Fingerprints, MatchTheIndependentExpansionForEveryDigitCount) {
  for (std::int32_t i = 0; i < kSizeCount; ++i) {
    const std::int32_t digits = DigitCountOf(i);
    const std::string text = "3." + testing::PiDecimals(digits) + "e0";
    SCOPED_TRACE(digits);
    EXPECT_TRUE(IsTrueExpansion(digits, text));
    std::string wrong = text;
    wrong[digits / 2] = wrong[digits / 2] == '9' ? '0' : wrong[digits / 2] + 1;
    EXPECT_FALSE(IsTrueExpansion(digits, wrong));
    EXPECT_FALSE(IsTrueExpansion(digits, text.substr(0, text.size() - 1)));
  }
  EXPECT_FALSE(ExpectedFingerprint(15000).has_value());
}

using ComputeCommand = testing::ScratchDirectoryTest;

TEST_F(ComputeCommand, InvalidSelectionsWarnAndTouchOnlyTheRecordFile) {
  for (const std::int32_t index : {-1, 10, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    RecordingUi ui;
    ui.lines = {"earlier line"};
    const ComputeOutcome outcome = RunComputeCommand(index, ui);
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(ui.lines, std::vector<std::string>{"earlier line"});
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, messages::kSelectDigits);
    EXPECT_EQ(ui.boxes[0].caption, messages::kCaption);
    EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
    for (const char* name : {"pi.dat", "pai.dat", "pi.log"}) {
      EXPECT_FALSE(fs::exists(name)) << name;
    }
  }
}

TEST_F(ComputeCommand, AWrongResultIsKeptButNeitherLoggedNorRecorded) {
  ComputeEnvironment environment;
  environment.afterPasses = [](SeriesArrays& arrays) {
    arrays.sum[1000] = (arrays.sum[1000] + 1) % 10000;
  };
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui, environment);

  EXPECT_TRUE(outcome.ran);
  EXPECT_FALSE(outcome.verified);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, messages::kWrongResult);
  EXPECT_EQ(ui.boxes[0].caption, messages::kCaption);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::Error);
  ASSERT_EQ(ui.lines.size(), 4u);
  EXPECT_EQ(ui.lines[3], messages::kResultWritten);
  EXPECT_EQ(fs::file_size("pi.dat"), 11128u);
  EXPECT_FALSE(fs::exists("pai.dat"));
  EXPECT_FALSE(fs::exists("pi.log"));
  EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
}

TEST_F(ComputeCommand, ARightResultIsLoggedAndRecorded) {
  RecordingUi ui;
  const ComputeOutcome outcome = RunComputeCommand(0, ui);

  EXPECT_TRUE(outcome.verified);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, messages::kFinished);
  EXPECT_EQ(ui.boxes[0].icon, BoxIcon::None);
  ASSERT_EQ(ui.lines.size(), 4u);
  EXPECT_EQ(fs::file_size("pi.log"), 75u);
  ASSERT_TRUE(outcome.bestSeconds.has_value());
  EXPECT_EQ(*outcome.bestSeconds, outcome.totalSeconds);
  EXPECT_EQ(ReadBytes("kiroku.dat"),
            testing::RecordLines({outcome.totalSeconds, NoRecord, NoRecord,
                                  NoRecord, NoRecord, NoRecord, NoRecord,
                                  NoRecord, NoRecord, NoRecord}));
}

// A directory in the place of a result file makes its write fail, even for
// root.
TEST_F(ComputeCommand, AnUnwritableResultEndsTheCommandBeforeLogAndRecord) {
  for (const char* blocked : {"pai.dat", "pi.dat"}) {
    SCOPED_TRACE(blocked);
    fs::create_directory(blocked);
    RecordingUi ui;
    try {
      RunComputeCommand(0, ui);
      ADD_FAILURE() << "no error raised";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(ui.lines.size(), 3u);  // no result line
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(fs::exists("pi.log"));
    EXPECT_EQ(ReadBytes("kiroku.dat"), TenNoRecordLines());
    fs::remove(blocked);
  }
}

}  // namespace
}  // namespace dorvane
