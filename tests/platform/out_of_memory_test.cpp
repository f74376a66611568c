// The end of a process whose memory ran out inside GMP: its message, its
// clean-up and its exit status.
#include "platform/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace dorvane {
namespace {

struct MessageCase {
  const char* name;
  const char* program;
  std::size_t bytes;
  const char* expected;
};

class OutOfMemoryMessageOf : public ::testing::TestWithParam<MessageCase> {};

TEST_P(OutOfMemoryMessageOf, NamesTheProgramAndTheBytes) {
  const MessageCase c = GetParam();
  char out[kOutOfMemoryMessageSize];
  const std::size_t length = OutOfMemoryMessage(c.program, c.bytes, out);
  EXPECT_EQ(std::string(out, length), c.expected);
  EXPECT_EQ(out[length], '\0');
}

// The largest size_t of a 64-bit build (Windows and Linux alike).
static_assert(sizeof(std::size_t) == 8);

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfMemoryMessageOf,
    ::testing::Values(
        MessageCase{"NoBytes", "dorvane-cli", 0,
                    "dorvane-cli: out of memory: 0 bytes could not be "
                    "allocated\n"},
        MessageCase{"FortyMegabytes", "dorvane", 41943040,
                    "dorvane: out of memory: 41943040 bytes could not be "
                    "allocated\n"},
        MessageCase{"TheLargestSize", "dorvane-bench",
                    std::numeric_limits<std::size_t>::max(),
                    "dorvane-bench: out of memory: 18446744073709551615 bytes "
                    "could not be allocated\n"},
        // A name too long for the message is cut, the rest stays whole.
        MessageCase{"ALongName",
                    "a-name-of-seventy-bytes---------------------------"
                    "---------------ends.",
                    1,
                    "a-name-of-seventy-bytes---------------------------"
                    "--------------"
                    ": out of memory: 1 bytes could not be allocated\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The end flushes no C stream (Windows' stderr into a pipe is buffered).
void CleanUp() noexcept {
  std::fputs("cleaned up\n", stderr);
  std::fflush(stderr);
}

TEST(EndOutOfMemory, SaysSoCleansUpAfterwardsAndExitsWithOne) {
  EXPECT_EXIT(
      {
        PrepareOutOfMemoryEnd("dorvane-test", CleanUp);
        EndOutOfMemory(12345);
      },
      ::testing::ExitedWithCode(1),
      "dorvane-test: out of memory: 12345 bytes could not be allocated\n"
      "cleaned up\n");
}

}  // namespace
}  // namespace dorvane
