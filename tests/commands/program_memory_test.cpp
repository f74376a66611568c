// GMP's memory as the programs install it: a request the system refuses,
// made by GMP in the middle of a save, ends the process with the message and
// exit status 1, removes the save's temporary file and leaves the file it
// would have replaced as it was.
#include "commands/program_memory.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "tests/support/refused_request.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

TEST(ProgramMemory, ARefusedRequestEndsTheProcessAndLeavesTheFilesWhole) {
  // The death test forks on POSIX, so that the child saves in this folder;
  // Windows runs the test again in a new process, with a folder of its own,
  // and only the message and the exit status are checked there.
  const CurrentScratchDirectory folder;
  WriteBytes("pi.dat", "old pi");
  EXPECT_EXIT(
      {
        UseProgramMemory("dorvane-test");
        AtomicFile save("pi.dat");
        save.Write(std::string(200000, '1'));
        void* (*allocate)(std::size_t) = nullptr;
        mp_get_memory_functions(&allocate, nullptr, nullptr);
        allocate(tooMuchMemory);
      },
      ::testing::ExitedWithCode(1),
      "dorvane-test: out of memory: " + std::to_string(tooMuchMemory) +
          " bytes could not be allocated");
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"pi.dat"});
  EXPECT_EQ(BytesOf("pi.dat"), "old pi");
}

}  // namespace
}  // namespace dorvane::testing
