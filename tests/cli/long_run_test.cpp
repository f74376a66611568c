// dorvane-cli's long runs: a million digits against MPFR, and the progress
// bar, which a run shows on standard error only when that is a terminal and
// the output is not JSON. Each run takes seconds (the million digits about
// 25 s on two cores of a quiet machine, with MPFR's own digits), so they
// are labelled slow.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "tests/cli/cli_path.h"
#include "tests/cli/run_process.h"
#include "tests/support/expected_files.h"
#include "tests/support/pi_reference.h"
#include "tests/support/scratch_directory.h"

namespace dorvane::testing {
namespace {

// Standard error on a pseudo-terminal.
ProcessOptions TerminalError() {
  ProcessOptions options;
  options.terminalError = true;
  return options;
}

// Long enough at any speed to outlast the two seconds before a bar shows.
const std::string kLongRun = "600000";

// The last line of a text.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const std::size_t begin = text.find_last_of('\n', end);
  return text.substr(begin == std::string::npos ? 0 : begin + 1,
                     end + 1 - (begin == std::string::npos ? 0 : begin + 1));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

TEST(LongRun, AMillionDigitsAreTrueAndVerifiedWithThePublishedChecksum) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"--json", "--threads", "0", "1000000"},
                                 dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const auto json = nlohmann::json::parse(result.out);
  EXPECT_EQ(json.value("verified", false), true) << result.out;
  EXPECT_EQ(json.value("check", ""), "chudnovsky") << result.out;
  EXPECT_EQ(result.err, "") << "no progress bar without a terminal";
  const std::string decimals = testing::PiDecimals(1000000);
  const std::optional<std::string> piDat = ReadBytes(dir.path() / "pi.dat");
  ASSERT_TRUE(piDat.has_value());
  // Compared as a whole: EXPECT_EQ would print a megabyte on a failure.
  EXPECT_TRUE(*piDat == testing::PlainResultLayout(decimals))
      << "pi.dat differs from MPFR's digits";
  // The value published for a million digits, dd382ef6...eb5fc839, whole.
  const std::string published = Sha256HexOf("3." + decimals);
  EXPECT_TRUE(published.starts_with("dd382ef6"));
  EXPECT_TRUE(published.ends_with("eb5fc839"));
  EXPECT_EQ(json.value("digits_sha256", ""), published);
}

// The draws of the bar: what follows each carriage return, without the
// clearing spaces.
std::vector<std::string> Draws(const std::string& err) {
  std::vector<std::string> draws;
  std::size_t at = err.find('\r');
  while (at != std::string::npos) {
    const std::size_t next = err.find('\r', at + 1);
    const std::string piece = err.substr(
        at + 1, (next == std::string::npos ? err.size() : next) - at - 1);
    if (piece.find('%') != std::string::npos) draws.push_back(piece);
    at = next;
  }
  return draws;
}

// In a terminal of 40 columns: a wider line would wrap on every redraw.
TEST(LongRun, ATerminalShowsAProgressBarAtMostTenTimesASecond) {
  ScratchDirectory dir;
  constexpr std::size_t kColumns = 40;
  ProcessOptions options = TerminalError();
  options.terminalColumns = kColumns;
  const auto start = std::chrono::steady_clock::now();
  const auto result = RunProcess(kCli, {"--threads", "1", kLongRun},
                                 dir.path().string(), options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::size_t draws = Count(result.err, "%");
  EXPECT_GT(draws, 0u) << result.err;
  // Ten a second, and one more when each of the five passes begins and
  // ends.
  EXPECT_LE(draws, static_cast<std::size_t>(10 * seconds) + 10);
  EXPECT_NE(result.err.find("] "), std::string::npos);
  // Every draw fits the terminal, less a column, and every pass the bar
  // showed ends full: the last draw before another pass's is at 100 %.
  const std::vector<std::string> lines = Draws(result.err);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LT(line.size(), kColumns) << line;
    const std::string label = line.substr(0, line.find('['));
    const bool lastOfPass =
        i + 1 == lines.size() ||
        lines[i + 1].substr(0, lines[i + 1].find('[')) != label;
    if (lastOfPass) {
      EXPECT_TRUE(line.ends_with("100%")) << line;
    }
  }
  // The bar is taken off the line before anything else is printed and at
  // the end, so the terminal is left clean.
  const std::size_t lastDraw = result.err.rfind('%');
  ASSERT_NE(lastDraw, std::string::npos);
  const std::string cleared = result.err.substr(lastDraw + 1);
  EXPECT_GE(cleared.size(), 2u);
  EXPECT_EQ(cleared.front(), '\r');
  EXPECT_EQ(cleared.back(), '\r');
  EXPECT_EQ(cleared.find_first_not_of(" \r"), std::string::npos) << cleared;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos)
      << "plain text only, for the Windows console";
  EXPECT_NE(LastLine(result.out).find(", verified by Chudnovsky's series"),
            std::string::npos)
      << result.out;
}

TEST(LongRun, JsonShowsNoProgressBarEvenOnATerminal) {
  ScratchDirectory dir;
  const auto result = RunProcess(kCli, {"--json", "--threads", "1", kLongRun},
                                 dir.path().string(), TerminalError());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(nlohmann::json::parse(result.out).value("threads", 0), 1)
      << result.out;
}

}  // namespace
}  // namespace dorvane::testing
