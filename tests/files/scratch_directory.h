// Every test of the files runs in a fresh directory of its own, since the
// program names its files without a directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace dorvane::files_test {

// Creates a temporary directory and makes it the current one for the
// duration of a test; restores the old current directory and removes the
// temporary one afterwards.
class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dorvane-files-XXXXXX")
            .string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }

  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

// The bytes of a file in the current directory, or nothing if it cannot be
// opened.
inline std::optional<std::string> ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << name;
}

// The names in the current directory, sorted.
inline std::vector<std::string> DirectoryEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Ten "%d" lines with CR LF, as the record file holds them.
template <std::size_t N>
std::string RecordLines(const std::array<std::int32_t, N>& entries) {
  std::string text;
  for (const std::int32_t entry : entries) {
    text += std::to_string(entry) + "\r\n";
  }
  return text;
}

}  // namespace dorvane::files_test
