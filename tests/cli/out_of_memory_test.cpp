// dorvane-cli running out of memory inside GMP, under an address-space
// limit (ulimit -v) that lets it start and finish a small run but not a
// large one: exit status 1, the message naming the bytes, every file of the
// folder byte for byte as before, no temporary file left.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

namespace fs = std::filesystem;

// Every file of the folder with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : DirectoryEntries(folder)) {
    files[name] = BytesOf(folder / name);
  }
  return files;
}

TEST(OutOfMemory, ARunThatOutgrowsItsMemoryEndsCleanlyAndChangesNoFile) {
#if defined(DORVANE_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the "
                  "limit gives";
#endif
  ScratchDirectory dir;
  const std::string folder = dir.path().string();
  // The folder's files, written by a small run under the limit: the
  // smallest of these limits that lets the program start and finish one.
  ProcessOptions limited;
  for (const rlim_t megabytes : {64, 96, 128, 192, 256}) {
    limited.addressSpaceLimit = megabytes << 20;
    if (RunProcess(kCli, {"--method", "chudnovsky", "1000"}, folder, limited)
            .exitStatus == 0) {
      break;
    }
    limited.addressSpaceLimit.reset();
  }
  ASSERT_TRUE(limited.addressSpaceLimit)
      << "dorvane-cli does not run in 256 MB of address space";
  const std::map<std::string, std::string> before = FolderBytes(dir.path());
  ASSERT_TRUE(before.contains("pi.dat") && before.contains("pi.log"));

  // 30,000,000 digits take some 250 MB of GMP's memory: more than the
  // limit. The refusal of runs too large for the machine's memory is kept
  // out of the way, so that the run starts wherever the test runs.
  ::setenv("DORVANE_TEST_AVAILABLE_MEMORY", "100000000000", 1);
  const ProcessResult result =
      RunProcess(kCli, {"--method", "chudnovsky", "30000000"}, folder, limited);
  ::unsetenv("DORVANE_TEST_AVAILABLE_MEMORY");
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_NE(result.err.find("dorvane-cli: out of memory: "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(" bytes could not be allocated\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(FolderBytes(dir.path()), before);
  EXPECT_TRUE(TemporaryFiles(dir.path()).empty());
}

}  // namespace
}  // namespace dorvane::testing
