// The clean-up of temporary files that killed runs left behind: only files
// this program made, in the working folder, of processes that are gone; never
// a user's file that merely looks like one, never through a link, never in
// another folder.
#include "files/temporary_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended: a child that exits at once.
std::int64_t DeadProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

constexpr std::array<const char*, 3> kNames = {"kiroku.dat", "pai.dat",
                                               "pi.dat"};

TEST(TemporaryFileNames, AreRecognisedOnlyWithTheirCheck) {
  EXPECT_EQ(TemporaryFileOwner(TemporaryFileName("pi.dat", 1234, 5), "pi.dat"),
            1234);
  EXPECT_EQ(
      TemporaryFileOwner(TemporaryFileName("dir/pi.dat", 1234, 5), "pi.dat"),
      std::nullopt);  // the folder is not part of the name
}

struct CleanUpCase {
  const char* what;
  // Makes the folder's files; returns the file that must be gone afterwards
  // (empty: nothing may go) and the one that must stay.
  std::function<void(std::int64_t dead, std::string& gone, std::string& kept)>
      make;
};

class StaleTemporaryFiles : public ::testing::TestWithParam<CleanUpCase> {};

TEST_P(StaleTemporaryFiles, OnlyOursAreRemoved) {
  const CurrentScratchDirectory dir;
  std::string gone;
  std::string kept;
  GetParam().make(DeadProcessId(), gone, kept);
  RemoveStaleTemporaryFiles(kNames);
  if (!gone.empty()) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
  }
  if (!kept.empty()) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    EXPECT_EQ(ReadBytes(kept).value_or("(gone)"), "precious");
  }
}

const CleanUpCase kCleanUpCases[] = {
    {"ours, of a dead run",
     [](std::int64_t dead, std::string& gone, std::string&) {
       gone = TemporaryFileName("kiroku.dat", dead, 3);
       WriteBytes(gone, "12\r\n");
     }},
    {"ours, of this run",
     [](std::int64_t, std::string&, std::string& kept) {
       kept = TemporaryFileName("pi.dat", ::getpid(), 0);
       WriteBytes(kept, "precious");
     }},
    {"a user's file without the check",
     [](std::int64_t dead, std::string&, std::string& kept) {
       kept = "pi.dat." + std::to_string(dead) + ".1.tmp";
       WriteBytes(kept, "precious");
     }},
    {"a wrong check",
     [](std::int64_t dead, std::string&, std::string& kept) {
       kept = TemporaryFileName("pi.dat", dead, 1);
       kept[kept.size() - 5] = kept[kept.size() - 5] == '0' ? '1' : '0';
       WriteBytes(kept, "precious");
     }},
    {"process id 0",
     [](std::int64_t, std::string&, std::string& kept) {
       kept = TemporaryFileName("pi.dat", 0, 1);
       WriteBytes(kept, "precious");
     }},
    {"a process id of 17 digits",
     [](std::int64_t, std::string&, std::string& kept) {
       kept = TemporaryFileName("pi.dat", 12345678901234567, 1);
       WriteBytes(kept, "precious");
     }},
    {"a link under our name leading to a user's file",
     [](std::int64_t dead, std::string&, std::string& kept) {
       fs::create_directory("data");
       WriteBytes("data/notes", "precious");
       kept = TemporaryFileName("pai.dat", dead, 2);
       fs::create_symlink("data/notes", kept);
     }},
    {"a file with a second name",
     [](std::int64_t dead, std::string&, std::string& kept) {
       WriteBytes("notes", "precious");
       kept = TemporaryFileName("pai.dat", dead, 2);
       fs::create_hard_link("notes", kept);
     }},
    {"a link to a folder, and the names beside that folder",
     [](std::int64_t dead, std::string&, std::string& kept) {
       fs::create_directories("run/data");
       kept = TemporaryFileName("run/data", dead, 1);
       WriteBytes(kept, "precious");
       fs::create_symlink(fs::absolute("run/data"), "kiroku.dat");
     }},
    {"a link to a file in another folder",
     [](std::int64_t dead, std::string&, std::string& kept) {
       fs::create_directory("other");
       WriteBytes("other/pi.dat", "3.14\r\n");
       kept = TemporaryFileName("other/pi.dat", dead, 3);
       WriteBytes(kept, "precious");
       fs::create_symlink("other/pi.dat", "pi.dat");
     }},
    {"a link within the folder",
     [](std::int64_t dead, std::string& gone, std::string&) {
       WriteBytes("records", "12\r\n");
       fs::create_symlink("records", "kiroku.dat");
       gone = TemporaryFileName("records", dead, 4);
       WriteBytes(gone, "12\r\n");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StaleTemporaryFiles,
                         ::testing::ValuesIn(kCleanUpCases),
                         [](const ::testing::TestParamInfo<CleanUpCase>& test) {
                           std::string name;
                           for (const char c : std::string(test.param.what)) {
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               name += c;
                           }
                           return name;
                         });

// A file of a dead run that belongs to another user is that user's to clean.
TEST(StaleTemporaryFilesOfOthers, AreLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const CurrentScratchDirectory dir;
  const std::string name = TemporaryFileName("pi.dat", DeadProcessId(), 0);
  WriteBytes(name, "precious");
  ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
  RemoveStaleTemporaryFiles(kNames);
  EXPECT_TRUE(fs::exists(name));
}

}  // namespace
}  // namespace dorvane::testing
