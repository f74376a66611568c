// Appending whole lines: to a new or an existing file, and from several
// writers at once.
#include "platform/append_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/concurrent_writers.h"
#include "tests/support/scratch_directory_fixture.h"

namespace dorvane::testing {
namespace {

using AppendLineTest = ScratchDirectoryTest;

TEST_F(AppendLineTest, CreatesAMissingFileAndKeepsEarlierBytes) {
  AppendWholeLine("log.txt", "one\r\n");
  EXPECT_EQ(ReadBytes("log.txt"), "one\r\n");
  AppendWholeLine("log.txt", "two\r\n");
  EXPECT_EQ(ReadBytes("log.txt"), "one\r\ntwo\r\n");
}

TEST_F(AppendLineTest, FailureNamesTheFile) {
  try {
    AppendWholeLine("missing-folder/log.txt", "x\r\n");
    ADD_FAILURE() << "no error raised";
  } catch (const FileError& error) {
    EXPECT_EQ(error.fileName(), "missing-folder/log.txt");
  }
}

// Two writers add 500 lines each, every line long enough that an
// unlocked, unordered writer would tear it: the file ends up with 1000
// whole lines, 500 of each writer.
TEST_F(AppendLineTest, ConcurrentWritersNeverInterleave) {
  constexpr int kLinesEach = 500;
  const auto lineOf = [](char writer, int n) {
    return std::string(300, writer) + std::to_string(n) + "\r\n";
  };
  const auto writer = [&](char name) {
    return [&lineOf, name] {
      for (int n = 0; n < kLinesEach; ++n) {
        AppendWholeLine("log.txt", lineOf(name, n));
      }
    };
  };
  RunConcurrentWriters({writer('a'), writer('b')});
  const std::string bytes = ReadBytes("log.txt").value_or("");
  int next[2] = {0, 0};
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    const std::string line = bytes.substr(pos, end + 2 - pos);
    const int w = line[0] == 'a' ? 0 : 1;
    ASSERT_EQ(line, lineOf(line[0], next[w])) << "torn line at byte " << pos;
    ++next[w];
    pos = end + 2;
  }
  EXPECT_EQ(next[0], kLinesEach);
  EXPECT_EQ(next[1], kLinesEach);
}

}  // namespace
}  // namespace dorvane::testing
