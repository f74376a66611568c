// dorvane-cli against hostile files and failing disks: no value it can read
// is lost, every failure is reported with the file's name and exit status 1,
// nothing blocks, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/temporary_files.h"
#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Both ids go to setuid and setgid as plain numbers, so nothing has to be looked up in a user
// database.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// Stands for an entry without a time: RecordLines writes it as -1, and ViewLines prints the
// not-yet-computed text for it.
constexpr long N = -1;

// The bytes of a regular file (never opening a named pipe, which would
// wait), or a word for what is there instead.
std::string RegularFileBytes(const fs::path& path) {
  // With an error_code, a missing file or a looping link gives false instead of an exception. The
  // check follows links, so a link to a regular file is read like the file itself.
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return "<not a file>";
  return ReadBytes(path.string()).value_or("<unreadable>");
}

// One value a line with CRLF ends: {7, N} gives "7\r\n-1\r\n".
std::string RecordLines(const std::vector<long>& values) {
  std::string text;
  for (const long v : values) text += std::to_string(v) + "\r\n";
  return text;
}

// What --records prints for ten entries, built plainly.
std::string ViewLines(const std::vector<long>& values) {
  // Entry i stands for (i + 1) times 10000 digits. A time of 3661 seconds splits into 3661 / 3600
  // = 1 hour, 3661 % 3600 / 60 = 1 minute and 3661 % 60 = 1 second, the last two padded to "01".
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "%5zu万桁", i + 1);
    text += line;
    if (values[i] == N) {
      text += "  -- まだ未計算です。\n";
    } else {
      const long s = values[i];
      std::snprintf(line, sizeof line, "%4ld時間 %02ld分 %02ld秒\n", s / 3600,
                    s % 3600 / 60, s % 60);
      text += line;
    }
  }
  return text;
}

// The effective user id is the one that decides whether a process may change its user and whether
// permission bits bind it.
bool RunningAsRoot() { return geteuid() == 0; }

// The limit is set in the child process only, so the test can still write larger files of its own.
ProcessOptions WithFileSizeLimit(rlim_t bytes) {
  ProcessOptions options;
  options.fileSizeLimit = bytes;
  return options;
}

ProcessOptions WithOutput(StandardOutput output) {
  ProcessOptions options;
  options.standardOutput = output;
  return options;
}

// Runs the program as a user without rights to root's files when the test
// runs as root, so that permissions bite; as itself otherwise.
ProcessOptions AsOrdinaryUser(ProcessOptions options = {}) {
  // Only root may change to another user and group. Any other user is bound by permission bits
  // already and keeps its own ids.
  if (RunningAsRoot()) {
    options.user = kNobody;
    options.group = kNoGroup;
  }
  return options;
}

// A scratch folder open to the ordinary user of AsOrdinaryUser, holding
// what make puts in it.
class OpenFolder : public ScratchDirectory {
 public:
  // The folder is opened up before make runs, so make can still lock single entries inside it.
  // Without that step the ordinary user could not create files here. The default nullptr gives an
  // empty function, which is skipped.
  explicit OpenFolder(
      const std::function<void(const fs::path&)>& make = nullptr) {
    fs::permissions(path(), fs::perms::all);
    if (make) make(path());
  }
};

// ---------------------------------------------------------------------------
// Hostile record files, as the records view meets them.

struct HostileCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // puts kiroku.dat in the folder
  // Lines of --records, or nothing when the view must fail.
  std::optional<std::vector<long>> view;
  // The reason on standard error when the view fails.
  const char* reason;
  // kiroku.dat afterwards; nothing: unchanged (or still not a file).
  std::optional<std::string> after;
  // Root reads files whatever their permission bits say, so a row that counts on being refused
  // must set this.
  bool asOrdinaryUser = false;
};

// gtest prints the parameter of a failing test with this operator; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
  return out << c.name;
}

// The bytes are captured by value because the returned function is kept in a table and called long
// after the argument is gone.
std::function<void(const fs::path&)> Content(const std::string& bytes) {
  return
      [bytes](const fs::path& dir) { WriteBytes(dir / "kiroku.dat", bytes); };
}

// Must stay above the table: objects in one source file are initialized in the order of their
// definitions, and the rows copy this text while the table is built.
const std::string kTen = RecordLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

// Here a file that already has ten entries keeps its bytes, damage included, while a shorter one
// is filled up: "7, abc, 9" becomes 7, -1, 9 and seven more -1. The NulBytes row needs its s
// suffix, since as a plain C string the content would end at the first NUL byte, after the first
// line.
const HostileCase kHostileCases[] = {
    {"WindowsEditorWithByteOrderMark", Content("\xEF\xBB\xBF" + kTen + "\r\n"),
     std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", std::nullopt},
    {"NulBytes",
     Content("1\r\n\0\0\0\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"s),
     std::vector<long>{1, N, 3, 4, 5, 6, 7, 8, 9, 10}, "", std::nullopt},
    {"Hexadecimal",
     Content("1\r\n2\r\n0x10\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"),
     std::vector<long>{1, 2, N, 4, 5, 6, 7, 8, 9, 10}, "", std::nullopt},
    {"Exponent",
     Content("1\r\n2\r\n3\r\n1e3\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n"),
     std::vector<long>{1, 2, 3, N, 5, 6, 7, 8, 9, 10}, "", std::nullopt},
    {"OldMacLineEnds", Content("1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r"),
     std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "", std::nullopt},
    {"ShortWithDamage", Content("7\r\nabc\r\n9"),
     std::vector<long>{7, N, 9, N, N, N, N, N, N, N}, "",
     RecordLines({7, N, 9, N, N, N, N, N, N, N})},
    {"Missing", [](const fs::path&) {}, std::vector<long>(10, N), "",
     RecordLines(std::vector<long>(10, N))},
    {"Directory",
     [](const fs::path& dir) { fs::create_directory(dir / "kiroku.dat"); },
     std::nullopt, "kiroku.dat: Is a directory", std::nullopt},
    {"NamedPipe",
     [](const fs::path& dir) { ::mkfifo((dir / "kiroku.dat").c_str(), 0644); },
     std::nullopt, "kiroku.dat: not a regular file but a named pipe",
     std::nullopt},
    {"LinkToANamedPipe",
     [](const fs::path& dir) {
       ::mkfifo((dir / "pipe").c_str(), 0644);
       // A relative target is resolved from the folder of the link, so it finds the pipe beside
       // it. The expected message shows that the type checked is that of the target, not of the
       // link.
       fs::create_symlink("pipe", dir / "kiroku.dat");
     },
     std::nullopt, "kiroku.dat: not a regular file but a named pipe",
     std::nullopt},
    {"LinkToDevZero",
     [](const fs::path& dir) {
       // Reading /dev/zero never comes to an end, so the program has to refuse it by its type
       // before it reads.
       fs::create_symlink("/dev/zero", dir / "kiroku.dat");
     },
     std::nullopt, "kiroku.dat: not a regular file but a device", std::nullopt},
    {"LinkLoop",
     [](const fs::path& dir) {
       // The link names itself, so resolving it fails with ELOOP, the source of the expected
       // message.
       fs::create_symlink("kiroku.dat", dir / "kiroku.dat");
     },
     std::nullopt, "kiroku.dat: Too many levels of symbolic links",
     std::nullopt},
    {"NoReadPermission",
     [](const fs::path& dir) {
       // Written before the permissions go, because afterwards a test that is not root could not
       // open the file for writing.
       WriteBytes(dir / "kiroku.dat", kTen);
       fs::permissions(dir / "kiroku.dat", fs::perms::none);
     },
     std::nullopt, "kiroku.dat: Permission denied", std::nullopt, true},
    {"LinkToAMissingFile",
     [](const fs::path& dir) {
       // The folder exists but the file in it does not, so the link dangles and yet a save through
       // it can succeed. The view then behaves as for a missing file, and the new file appears
       // behind the link.
       fs::create_directory(dir / "elsewhere");
       fs::create_symlink("elsewhere/records", dir / "kiroku.dat");
     },
     std::vector<long>(10, N), "", RecordLines(std::vector<long>(10, N))},
};

class HostileRecordFile : public ::testing::TestWithParam<HostileCase> {};

// Each row sets up its folder, takes the state of kiroku.dat, runs the view once and compares the
// state again. The view may repair the file, but must neither lose bytes nor change what kind of
// entry it is.
TEST_P(HostileRecordFile, RecordsViewAndFileAfterwards) {
  const HostileCase& c = GetParam();
  const OpenFolder dir(c.make);
  const std::string before = RegularFileBytes(dir.path() / "kiroku.dat");
  // Looks at the link itself, so a dangling one counts too. A save that replaced the link by a
  // plain file would leave the right bytes, and only this flag would tell.
  const bool wasLink = fs::is_symlink(dir.path() / "kiroku.dat");

  const auto result =
      RunProcess(kCli, {"--records"}, dir.path().string(),
                 c.asOrdinaryUser ? AsOrdinaryUser() : ProcessOptions{});
  if (c.view) {
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, ViewLines(*c.view));
  } else {
    // A run killed by a signal would give -1 here, so 1 also shows that the program ended by
    // itself.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "dorvane-cli: "s + c.reason + "\n");
    EXPECT_EQ(result.out, "");
  }
  // For a folder, a pipe or a device both sides are the same placeholder text, so the comparison
  // holds without opening them.
  EXPECT_EQ(RegularFileBytes(dir.path() / "kiroku.dat"),
            c.after.value_or(before));
  EXPECT_EQ(fs::is_symlink(dir.path() / "kiroku.dat"), wasLink);
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

// ValuesIn makes one test of each row, and RowName supplies its name suffix, which gtest requires
// to be unique in the suite.
INSTANTIATE_TEST_SUITE_P(Kinds, HostileRecordFile,
                         ::testing::ValuesIn(kHostileCases), testing::RowName);

// A computation keeps every readable value of a damaged file and writes -1
// only in place of the damaged lines.
TEST(HostileRecordFileRun, KeepsEveryReadableValue) {
  const ScratchDirectory dir;
  // The byte order mark is a literal of its own because a hex escape takes every hex digit that
  // follows: "\xBF11" would be read as one escape. The s suffix covers the joined literal and
  // keeps the NUL byte on the sixth line.
  WriteBytes(dir.path() / "kiroku.dat",
             "\xEF\xBB\xBF"
             "11\r\n0x10\r\n33\r\n1e3\r\n55\r\n\0\r\n77\r\n\r\n"
             "99\r\n100000\r\n"s);
  const auto result = RunProcess(kCli, {"100000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string after = RegularFileBytes(dir.path() / "kiroku.dat");
  // Drops the tenth line, the entry for 100000 digits, whose time differs from run to run. The
  // final line end starts at size - 2, so searching back from size - 3 finds the one before it.
  // With "99\r\n5\r\n", 7 bytes, the search from 4 finds 2, and 2 + 2 = 4 bytes remain: "99\r\n".
  EXPECT_EQ(after.substr(0, after.rfind("\r\n", after.size() - 3) + 2),
            "11\r\n-1\r\n33\r\n-1\r\n55\r\n-1\r\n77\r\n-1\r\n99\r\n");
}

// An unreadable record file does not stop the computation, and is kept.
TEST(HostileRecordFileRun, UnreadableFileIsKeptAndTheRunSaysSo) {
  // The run creates its result and log here as the ordinary user, so a folder writable only by its
  // owner would fail for another reason.
  const OpenFolder dir;
  WriteBytes(dir.path() / "kiroku.dat", kTen);
  fs::permissions(dir.path() / "kiroku.dat", fs::perms::none);
  const auto result =
      RunProcess(kCli, {"10000"}, dir.path().string(), AsOrdinaryUser());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "dorvane-cli: kiroku.dat: Permission denied (the time of this run "
            "was not recorded)\n");
  // These are the sizes the other runs of 10000 digits expect too: the result is complete and the
  // log has its one line, although the exit status is 1.
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.dat").size(), 11128u);
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.log").size(), 75u);
  EXPECT_EQ(RegularFileBytes(dir.path() / "kiroku.dat"), kTen);
  EXPECT_EQ(fs::status(dir.path() / "kiroku.dat").permissions(),
            fs::perms::none);
  // The exact list also rules out leftovers such as pai.dat or a temporary file. The names are in
  // byte order, where '-' comes before '.', so the pi-history files precede pi.dat.
  EXPECT_EQ(
      DirectoryEntries(dir.path()),
      (std::vector<std::string>{"kiroku.dat", "pi-history.csv",
                                "pi-history.digest", "pi.dat", "pi.log"}));
}

// ---------------------------------------------------------------------------
// Failed writes, each injected for real.

struct FailedWriteCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  // Limits or user for the program alone; the test prepares and checks the folder with its own
  // rights.
  ProcessOptions options;
  const char* message;  // on standard error
  bool logged;          // pi.log gained its line
  bool recorded;        // kiroku.dat holds the new time
};

std::ostream& operator<<(std::ostream& out, const FailedWriteCase& c) {
  return out << c.name;
}

// Longer than the 15000 bytes the first row allows, so a save fails whether it appends to the log
// or writes it anew.
const std::string kOldLog(20000, 'x');

const FailedWriteCase kFailedWriteCases[] = {
    // pi.dat (11128 bytes) still fits, the log beyond 20000 bytes does not.
    {"LogBeyondTheFileSizeLimit",
     [](const fs::path& dir) { WriteBytes(dir / "pi.log", kOldLog); },
     WithFileSizeLimit(15000), "dorvane-cli: pi.log: File too large\n", false,
     true},
    {"LogIsADirectory",
     [](const fs::path& dir) { fs::create_directory(dir / "pi.log"); },
     ProcessOptions{}, "dorvane-cli: pi.log: Is a directory\n", false, true},
    {"LogIsDevFull",
     [](const fs::path& dir) {
       // A write to /dev/full would fail with ENOSPC. The message expected here names the file
       // type instead, so the device must be refused before anything is written to it.
       fs::create_symlink("/dev/full", dir / "pi.log");
     },
     ProcessOptions{}, "dorvane-cli: pi.log: not a regular file but a device\n",
     false, true},
    {"LogAndRecordInAFolderThatForbidsWriting",
     [](const fs::path& dir) {
       fs::create_directory(dir / "locked");
       WriteBytes(dir / "locked/log", kOldLog);
       WriteBytes(dir / "locked/records",
                  RecordLines(std::vector<long>(10, N)));
       // Others may read the log but not write it, so the failure lies in writing and not in
       // reading the old content.
       fs::permissions(dir / "locked/log", fs::perms::owner_all |
                                               fs::perms::group_read |
                                               fs::perms::others_read);
       // Comes after the files are made. Others may enter and list the folder but create nothing
       // in it, so a temporary file beside the target is refused as well.
       fs::permissions(dir / "locked",
                       fs::perms::owner_all | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
       // The links lie in the open outer folder and only their targets are locked. The result can
       // therefore still be written, and the two failures are reported one after the other.
       fs::create_symlink("locked/log", dir / "pi.log");
       fs::create_symlink("locked/records", dir / "kiroku.dat");
     },
     AsOrdinaryUser(),
     "dorvane-cli: pi.log: Permission denied\n"
     "dorvane-cli: kiroku.dat: Permission denied\n",
     false, false},
};

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, IsReportedAndCostsNothingElse) {
  const FailedWriteCase& c = GetParam();
  const OpenFolder dir(c.make);
  // Taken before the run. Where pi.log is a folder or a device this is the placeholder text, which
  // must come out the same afterwards.
  const std::string oldLog = RegularFileBytes(dir.path() / "pi.log");
  const std::string oldRecords = RegularFileBytes(dir.path() / "kiroku.dat");

  const auto result =
      RunProcess(kCli, {"10000"}, dir.path().string(), c.options);
  EXPECT_EQ(result.exitStatus, 1);
  // The whole of standard error is compared, so a second, unexpected message would fail the test
  // too.
  EXPECT_EQ(result.err, c.message);
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.dat").size(), 11128u);
  const std::string log = RegularFileBytes(dir.path() / "pi.log");
  if (c.logged) {
    EXPECT_EQ(log.size(), oldLog.size() + 75);
  } else {
    EXPECT_EQ(log, oldLog);
  }
  const std::string records = RegularFileBytes(dir.path() / "kiroku.dat");
  if (c.recorded) {
    // The time varies between runs and may be 0 seconds, so the first entry is only required not
    // to be -1.
    EXPECT_NE(records.substr(0, 2), "-1");
    // Skips the first line, the entry for 10000 digits. The rows that record start without
    // kiroku.dat, so the other nine entries must be -1.
    EXPECT_EQ(records.substr(records.find('\n') + 1),
              RecordLines(std::vector<long>(9, N)));
  } else {
    EXPECT_EQ(records, oldRecords);
  }
  // This file exists only while a run is under way, and a failing log or record must not leave it
  // behind.
  EXPECT_FALSE(fs::exists(dir.path() / "pai.dat"));
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Injected, FailedWrite,
                         ::testing::ValuesIn(kFailedWriteCases),
                         testing::RowName);

// A run under a file-size limit too small for pi.dat dies of nothing: it
// reports the file, keeps the old one and leaves no temporary file.
TEST(FailedWriteOfTheResult, FileSizeLimitIsAnErrorNotASignal) {
  const ScratchDirectory dir;
  WriteBytes(dir.path() / "pi.dat", "old\r\n");
  // 10000 digits already take 11128 bytes, so the result for 100000 digits cannot fit into 50000.
  const auto result = RunProcess(kCli, {"100000"}, dir.path().string(),
                                 WithFileSizeLimit(50000));
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Only when that
  // signal is ignored or handled does the write return EFBIG, the error behind the expected
  // message.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "dorvane-cli: pai.dat: File too large\n");
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.dat"), "old\r\n");
  // The record file is present although the test made none: the program creates it even when the
  // run fails later. There is no log, as no result was saved.
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"kiroku.dat", "pi.dat"}));
}

// A small tmpfs: first without free inodes for the temporary files, then
// without free space for the record. Needs the right to mount.
TEST(FailedWriteOnAFullDisk, NoFreeInodesAndNoFreeSpace) {
  const ScratchDirectory dir;
  const fs::path mountPoint = dir.path() / "disk";
  fs::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0,
              "size=64k,nr_inodes=4") != 0) {
    // Leaves the test before the guard below exists, so nothing is unmounted that was never
    // mounted.
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // Declared after dir and so destroyed before it: the disk is unmounted first, on every way out
  // of the test, and the scratch folder is no longer a busy mount's parent when its turn comes.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{mountPoint};

  // The root folder takes one inode; kiroku.dat, pi.log and one more file
  // take the rest, so no temporary file can be made.
  WriteBytes(mountPoint / "kiroku.dat", kTen);
  // An empty file takes an inode but no data block, so the disk runs out of inodes while space is
  // still free. Linux reports both with ENOSPC, hence the wording of the message below.
  WriteBytes(mountPoint / "pi.log", "");
  WriteBytes(mountPoint / "other", "");
  auto result = RunProcess(kCli, {"10000"}, mountPoint.string());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "dorvane-cli: pai.dat: No space left on device\n");
  EXPECT_EQ(RegularFileBytes(mountPoint / "kiroku.dat"), kTen);
  EXPECT_EQ(RegularFileBytes(mountPoint / "pi.log"), "");
  EXPECT_TRUE(TemporaryFiles(mountPoint).empty());
}

// ---------------------------------------------------------------------------
// Links and permission bits: all four files behave alike.

TEST(LinksAndModes, SavesGoThroughLinksAndKeepPermissionBits) {
  const ScratchDirectory dir;
  const fs::path real = dir.path() / "real";
  fs::create_directory(real);
  WriteBytes(real / "records", kTen);
  WriteBytes(real / "result", "old\r\n");
  WriteBytes(real / "log", "");
  // Two different modes are used, 0600 and 0640, so a save that gave its files one fixed mode
  // would fail for at least one of them.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write;
  const auto groupMode = mode | fs::perms::group_read;
  fs::permissions(real / "records", mode);
  fs::permissions(real / "result", groupMode);
  fs::permissions(real / "log", mode);
  // Relative and absolute targets are mixed on purpose of coverage: both must lead to the same
  // folder from wherever the link is resolved.
  fs::create_symlink("real/records", dir.path() / "kiroku.dat");
  fs::create_symlink(real / "result", dir.path() / "pi.dat");
  fs::create_symlink("real/log", dir.path() / "pi.log");
  // Nothing exists behind this link yet; the run has to create its text file through it.
  fs::create_symlink("real/text", dir.path() / "pai.dat");

  const auto result = RunProcess(kCli, {"10000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (const char* name : {"kiroku.dat", "pi.dat", "pi.log", "pai.dat"}) {
    EXPECT_TRUE(fs::is_symlink(dir.path() / name)) << name;
  }
  EXPECT_EQ(RegularFileBytes(real / "result").size(), 11128u);
  EXPECT_EQ(RegularFileBytes(real / "log").size(), 75u);
  const std::string records = RegularFileBytes(real / "records");
  // Compares entries two to ten only, because this run may replace the 1 in the first entry with
  // its own time.
  EXPECT_EQ(records.substr(records.find('\n') + 1),
            kTen.substr(kTen.find('\n') + 1));
  EXPECT_EQ(fs::status(real / "records").permissions(), mode);
  EXPECT_EQ(fs::status(real / "result").permissions(), groupMode);
  EXPECT_EQ(fs::status(real / "log").permissions(), mode);
  // The text file behind pai.dat is gone again; the link stays.
  EXPECT_FALSE(fs::exists(real / "text"));
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::vector<std::string>{"kiroku.dat", "pai.dat", "pi-history.csv",
                                      "pi-history.digest", "pi.dat", "pi.log",
                                      "real"}));
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

TEST(LinksAndModes, NewFilesAndReplacedFilesInThePlainFolder) {
  const ScratchDirectory dir;
  ASSERT_EQ(RunProcess(kCli, {"10000"}, dir.path().string()).exitStatus, 0);
  const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
  for (const char* name : {"kiroku.dat", "pi.dat", "pi.log"}) {
    fs::permissions(dir.path() / name, privateMode);
  }
  // Empties the entries so that the second run has a time to store and must save the file again;
  // otherwise unchanged permissions would prove little.
  WriteBytes(dir.path() / "kiroku.dat", RecordLines(std::vector<long>(10, N)));
  ASSERT_EQ(RunProcess(kCli, {"10000"}, dir.path().string()).exitStatus, 0);
  for (const char* name : {"kiroku.dat", "pi.dat", "pi.log"}) {
    EXPECT_EQ(fs::status(dir.path() / name).permissions(), privateMode) << name;
  }
}

// ---------------------------------------------------------------------------
// Standard output that cannot be written.

struct OutputCase {
  const char* name;
  std::vector<std::string> args;
  StandardOutput output;
  // True when the arguments start a computation, whose files must then be complete in spite of the
  // failed output.
  bool computes;
  const char* reason;
};

std::ostream& operator<<(std::ostream& out, const OutputCase& c) {
  return out << c.name;
}

const OutputCase kOutputCases[] = {
    {"HelpOnDevFull",
     {"--help"},
     StandardOutput::DevFull,
     false,
     "No space left on device"},
    {"RecordsOnDevFull",
     {"--records"},
     StandardOutput::DevFull,
     false,
     "No space left on device"},
    {"JsonOnDevFull",
     {"--json", "10000"},
     StandardOutput::DevFull,
     true,
     "No space left on device"},
    {"RunOnDevFull",
     {"10000"},
     StandardOutput::DevFull,
     true,
     "No space left on device"},
    {"RunIntoAClosedPipe",
     {"10000"},
     StandardOutput::ClosedPipe,
     true,
     nullptr},
    {"RecordsIntoAClosedPipe",
     {"--records"},
     StandardOutput::ClosedPipe,
     false,
     nullptr},
};

class UnwritableOutput : public ::testing::TestWithParam<OutputCase> {};

// A full device is reported, with exit status 1. A pipe whose reader has
// gone ends the program quietly by SIGPIPE, as every tool that does not
// catch it ends, but only once its files are complete.
TEST_P(UnwritableOutput, CompletesTheFilesAndEnds) {
  const OutputCase& c = GetParam();
  const ScratchDirectory dir;
  const auto result =
      RunProcess(kCli, c.args, dir.path().string(), WithOutput(c.output));
  if (c.reason == nullptr) {
    EXPECT_EQ(result.signal, SIGPIPE);
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "dorvane-cli: standard output: "s + c.reason + "\n");
  }
  if (c.computes) {
    EXPECT_EQ(RegularFileBytes(dir.path() / "pi.dat").size(), 11128u);
    EXPECT_EQ(RegularFileBytes(dir.path() / "pi.log").size(), 75u);
    EXPECT_NE(RegularFileBytes(dir.path() / "kiroku.dat").substr(0, 2), "-1");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableOutput,
                         ::testing::ValuesIn(kOutputCases), testing::RowName);

// The pipe as a shell builds it: head leaves after two lines, whenever the
// run writes its third. Whether the run still meets the reader or not, its
// files are complete, and it says nothing: status 0, or 141 (SIGPIPE) once
// its work is done.
TEST(UnwritableOutput, PipeIntoHead) {
  const ScratchDirectory dir;
  const auto result = RunProcess("/bin/bash",
                                 {"-c", "'" + kCli +
                                            "' 10000 | head -2 >/dev/null; "
                                            "echo \"${PIPESTATUS[0]}\""},
                                 dir.path().string());
  ASSERT_EQ(result.exitStatus, 0);
  const int status = std::stoi(result.out);
  EXPECT_TRUE(status == 0 || status == 141) << status;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.dat").size(), 11128u);
  EXPECT_EQ(RegularFileBytes(dir.path() / "pi.log").size(), 75u);
  EXPECT_NE(RegularFileBytes(dir.path() / "kiroku.dat").substr(0, 2), "-1");
}

// ---------------------------------------------------------------------------
// Temporary files.

// Those of processes that no longer run are removed at the start of a run,
// in the working folder only; those of running processes, those in another
// folder and every other name stay.
TEST(TemporaryFiles, StaleOnesAreRemovedAtTheStartOfARun) {
  const ScratchDirectory dir;
  fs::create_directory(dir.path() / "real");
  fs::create_symlink("real/records", dir.path() / "kiroku.dat");
  // A process that has ended.
  const pid_t dead = fork();
  // _exit ends the child at once, without running the exit handlers or flushing the buffers it
  // inherited from the test.
  if (dead == 0) _exit(0);
  int status = 0;
  // Until it is waited for, an ended child remains as a zombie and its id still counts as an
  // existing process.
  waitpid(dead, &status, 0);
  const std::vector<std::string> stale = {
      dorvane::TemporaryFileName("pi.dat", dead, 0),
      dorvane::TemporaryFileName("pai.dat", dead, 7)};
  // Each name misses one condition for removal: the process still runs, the pattern differs, the
  // file is not one of the program's, something follows the name, or the file belongs to another
  // folder.
  const std::vector<std::string> kept = {
      dorvane::TemporaryFileName("pi.dat", getpid(), 0),
      "pi.dat." + std::to_string(dead) + ".0.tmp",
      dorvane::TemporaryFileName("other", dead, 0),
      dorvane::TemporaryFileName("pi.dat", dead, 1) + ".bak",
      // kiroku.dat leads into another folder
      dorvane::TemporaryFileName("real/records", dead, 2),
      dorvane::TemporaryFileName("kiroku.dat", dead, 0)};
  // The content does not matter, since the names alone decide what is removed.
  for (const auto& name : stale) WriteBytes(dir.path() / name, "x");
  for (const auto& name : kept) WriteBytes(dir.path() / name, "x");

  ASSERT_EQ(RunProcess(kCli, {"10000"}, dir.path().string()).exitStatus, 0);
  for (const auto& name : stale)
    EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
}

// ---------------------------------------------------------------------------
// Usage errors show the argument with its control characters escaped.

TEST(UsageErrorText, ControlCharactersAreEscaped) {
  const ScratchDirectory dir;
  const auto result =
      RunProcess(kCli, {"1\x1b[2J\n\t\x7f\\"}, dir.path().string());
  // Usage errors have a status of their own, 2, apart from the 1 of failed files and output.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(
      result.err,
      "dorvane-cli: DIGITS must be a whole number from 1000 to 1000000000, "
      "not '1\\x1b[2J\\x0a\\x09\\x7f\\\\'\nTry 'dorvane-cli --help'.\n");
  // Unknown options take another path to their message, so the escaping is checked there as well.
  // A raw carriage return would let the rest of the line overwrite its start on a terminal.
  const auto option = RunProcess(kCli, {"--\r"}, dir.path().string());
  EXPECT_EQ(
      option.err,
      "dorvane-cli: unknown option '--\\x0d'\nTry 'dorvane-cli --help'.\n");
}

}  // namespace
}  // namespace dorvane::testing
