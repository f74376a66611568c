// Fresh directories for tests, since the program names its files without a
// directory, and the bytes of the files in them.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace dorvane::testing {

// A new, empty temporary directory, removed with all it holds when the value
// goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dorvane-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), pattern);
    }
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A scratch directory that is the current directory while it lives; the
// previous current directory is restored before it is removed.
class CurrentScratchDirectory {
 public:
  CurrentScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory_.path());
  }
  ~CurrentScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  CurrentScratchDirectory(const CurrentScratchDirectory&) = delete;
  CurrentScratchDirectory& operator=(const CurrentScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  std::filesystem::path previous_;
  ScratchDirectory directory_;
};

// The bytes of a file, or nothing if it cannot be opened.
inline std::optional<std::string> ReadBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the content of a file with bytes; throws when that fails.
inline void WriteBytes(const std::filesystem::path& name,
                       const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + name.string());
}

// The names in a directory, the current one by default, sorted.
inline std::vector<std::string> DirectoryEntries(
    const std::filesystem::path& directory = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dorvane::testing
