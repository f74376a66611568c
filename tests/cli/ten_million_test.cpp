// dorvane-cli 10000000 without --method: Chudnovsky's series, the five
// lines, exit status 0 and a pi.dat that equals MPFR's digits laid out, its
// check reported. A slow test: MPFR's ten million digits take a while.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

TEST(TenMillion, ByDefaultAreChudnovskysAndTrue) {
  ScratchDirectory dir;
  const auto result =
      RunProcess(kCli, {"--threads", "2", "10000000"}, dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::size_t lines = 0;
  for (const char c : result.out) lines += c == '\n';
  EXPECT_EQ(lines, 5u) << result.out;
  EXPECT_NE(result.out.find(", method chudnovsky, kernel gmp, verified by its "
                            "own checks, check "),
            std::string::npos)
      << result.out;
  const std::optional<std::string> piDat = ReadBytes(dir.path() / "pi.dat");
  ASSERT_TRUE(piDat.has_value());
  // Compared as a whole: EXPECT_EQ would print megabytes on a failure.
  EXPECT_TRUE(*piDat ==
              testing::PlainResultLayout(testing::PiDecimals(10000000)))
      << "pi.dat differs from MPFR's digits";
}

}  // namespace
}  // namespace dorvane::testing
