#include "files/temporary_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/text.h"
#include "platform/file_error.h"
#include "platform/link_target.h"
#include "platform/process_id.h"

namespace dorvane {

namespace {

constexpr std::string_view kSuffix = ".tmp";

// Takes the decimal digits at the front of text; nothing when there are
// none or too many for a process id.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
  const std::size_t length =
      std::min(text.find_first_not_of("0123456789"), text.size());
  const std::optional<std::int64_t> value =
      ParseDecimal<std::int64_t>(text.substr(0, length));
  if (value) text.remove_prefix(length);
  return value;
}

}  // namespace

std::string TemporaryFileName(const std::string& targetPath, std::uint32_t n) {
  return targetPath + "." + std::to_string(CurrentProcessId()) + "." +
         std::to_string(n) + std::string(kSuffix);
}

std::optional<std::int64_t> TemporaryFileOwner(std::string_view name,
                                               std::string_view targetName) {
  if (!name.starts_with(targetName)) return std::nullopt;
  name.remove_prefix(targetName.size());
  if (!name.starts_with('.')) return std::nullopt;
  name.remove_prefix(1);
  const std::optional<std::int64_t> owner = TakeNumber(name);
  if (!owner || !name.starts_with('.')) return std::nullopt;
  name.remove_prefix(1);
  if (!TakeNumber(name) || name != kSuffix) return std::nullopt;
  return owner;
}

void RemoveStaleTemporaryFiles(std::span<const char* const> fileNames) {
  namespace fs = std::filesystem;
  for (const char* fileName : fileNames) {
    std::string target;
    try {
      target = LinkTarget(fileName);
    } catch (const FileError&) {
      continue;  // a save of this name fails and says so itself
    }
    const std::string folder = FolderOf(target);
    const std::string targetName = NameOf(target);
    // Names are UTF-8; a path made from a plain string would take them in
    // the ANSI code page on Windows.
    const auto pathOf = [](const std::string& utf8) {
      return fs::path(std::u8string(utf8.begin(), utf8.end()));
    };
    std::error_code error;
    fs::directory_iterator entries(pathOf(folder.empty() ? "." : folder),
                                   error);
    for (; !error && entries != fs::directory_iterator();
         entries.increment(error)) {
      const std::u8string utf8 = entries->path().filename().u8string();
      const std::string name(utf8.begin(), utf8.end());
      const std::optional<std::int64_t> owner =
          TemporaryFileOwner(name, targetName);
      if (!owner || ProcessIsRunning(*owner)) continue;
      std::error_code ignored;
      if (entries->symlink_status(ignored).type() == fs::file_type::regular) {
        fs::remove(pathOf(folder + name), ignored);
      }
    }
  }
}

}  // namespace dorvane
