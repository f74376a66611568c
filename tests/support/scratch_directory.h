// Fresh directories for tests, since the program names its files without a
// directory, and the bytes of the files in them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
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
  // A random name in base, by default the system's temporary folder
  // (POSIX's mkdtemp has no Windows counterpart); a name that exists already
  // is never taken over.
  explicit ScratchDirectory(const std::filesystem::path& base =
                                std::filesystem::temp_directory_path()) {
    static std::mt19937_64 random(
        static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count()) ^
        std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = base / ("dorvane-" + std::to_string(random() % 1000000000000ULL));
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no new directory in " + base.string());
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

// The bytes of a file, empty when it cannot be opened.
inline std::string BytesOf(const std::filesystem::path& name) {
  return ReadBytes(name).value_or("");
}

// Replaces the content of a file with bytes; throws when that fails.
inline void WriteBytes(const std::filesystem::path& name,
                       const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + name.string());
}

// A path as the program takes names: UTF-8 in a std::string, on every
// platform (path::string() is the ANSI code page on Windows).
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The names in a directory (UTF-8), the current one by default, sorted.
inline std::vector<std::string> DirectoryEntries(
    const std::filesystem::path& directory = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary files of saves (*.tmp) in a directory and the directories
// below it: none may outlive a run.
inline std::vector<std::string> TemporaryFiles(
    const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.path().extension() == ".tmp") {
      names.push_back(entry.path().string());
    }
  }
  return names;
}

}  // namespace dorvane::testing
