#include "files/program_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/temporary_files.h"
#include "platform/file_error.h"
#include "platform/link_target.h"

namespace dorvane {

namespace {

namespace fs = std::filesystem;

bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::ranges::equal(a, b, {}, lower, lower);
}

// The program's file that a file named name is, or a save's temporary file
// of: nothing for any other name.
std::optional<std::string> ProgramFileNamed(std::string_view name) {
  for (const char* fileName : kProgramFileNames) {
    if (SameLetters(name, fileName) ||
        TemporaryFileOwner(name, fileName).has_value()) {
      return fileName;
    }
  }
  return std::nullopt;
}

// True when a and b are one file, or, when either does not exist, the same
// name in one folder.
bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) {
    return fs::equivalent(a, b, error);
  }
  const std::string folderA = FolderOf(a);
  const std::string folderB = FolderOf(b);
  return SameLetters(NameOf(a), NameOf(b)) &&
         fs::equivalent(folderA.empty() ? "." : folderA,
                        folderB.empty() ? "." : folderB, error);
}

}  // namespace

std::optional<std::string> ProgramFileAt(const std::string& path) {
  if (auto named = ProgramFileNamed(NameOf(path))) return named;
  const std::string target = LinkTarget(path);
  if (auto named = ProgramFileNamed(NameOf(target))) return named;
  for (const char* fileName : kProgramFileNames) {
    std::string fileTarget = fileName;
    try {
      fileTarget = LinkTarget(fileName);
    } catch (const FileError&) {
      // A link that cannot be followed leads nowhere a write could reach.
    }
    if (SamePlace(target, fileTarget)) return fileName;
  }
  return std::nullopt;
}

}  // namespace dorvane
