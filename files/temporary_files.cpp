#include "files/temporary_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/text.h"
#include "platform/atomic_replace.h"
#include "platform/file_error.h"
#include "platform/link_target.h"
#include "platform/own_file.h"
#include "platform/process_id.h"

namespace dorvane {

namespace {

constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kCheckLength = 16;

// The check of a temporary name: FNV-1a over the program's tag and the
// parts of the name, as sixteen lowercase hex digits.
std::string CheckOf(std::string_view targetName, std::int64_t processId,
                    std::uint32_t n) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](std::string_view text) {
    for (const char c : text) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    hash = (hash ^ 0xFFu) * 1099511628211ull;  // ends each part
  };
  mix("dorvane temporary file");
  mix(targetName);
  mix(std::to_string(processId));
  mix(std::to_string(n));
  char text[kCheckLength + 1];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(hash));
  return text;
}

// Takes the part of text up to the next '.', which must be a number in
// TemporaryFileName's spelling (no sign, no leading zero).
template <typename T>
std::optional<T> TakeNumber(std::string_view& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(0, dot);
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  const std::optional<T> value = ParseDecimal<T>(digits);
  if (value) text.remove_prefix(dot + 1);
  return value;
}

}  // namespace

std::string TemporaryFileName(const std::string& targetPath, std::uint32_t n) {
  return TemporaryFileName(targetPath, CurrentProcessId(), n);
}

std::string TemporaryFileName(const std::string& targetPath,
                              std::int64_t processId, std::uint32_t n) {
  return targetPath + "." + std::to_string(processId) + "." +
         std::to_string(n) + "." + CheckOf(NameOf(targetPath), processId, n) +
         std::string(kSuffix);
}

std::optional<std::int64_t> TemporaryFileOwner(std::string_view name,
                                               std::string_view targetName) {
  if (!name.starts_with(targetName)) return std::nullopt;
  name.remove_prefix(targetName.size());
  if (!name.starts_with('.')) return std::nullopt;
  name.remove_prefix(1);
  const std::optional<std::int64_t> owner = TakeNumber<std::int64_t>(name);
  if (!owner) return std::nullopt;
  const std::optional<std::uint32_t> n = TakeNumber<std::uint32_t>(name);
  if (!n || name.size() != kCheckLength + kSuffix.size() ||
      !name.ends_with(kSuffix) ||
      name.substr(0, kCheckLength) != CheckOf(targetName, *owner, *n)) {
    return std::nullopt;
  }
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
    // A link out of the working folder: that folder is not ours to clean.
    if (!FolderOf(target).empty()) continue;
    std::error_code error;
    fs::directory_iterator entries(".", error);
    for (; !error && entries != fs::directory_iterator();
         entries.increment(error)) {
      // Names are UTF-8; a plain string would take them in the ANSI code
      // page on Windows.
      const std::u8string utf8 = entries->path().filename().u8string();
      const std::string name(utf8.begin(), utf8.end());
      const std::optional<std::int64_t> owner =
          TemporaryFileOwner(name, target);
      if (!owner || !IsPlausibleProcessId(*owner) || ProcessIsRunning(*owner) ||
          !IsOwnPlainFile(name)) {
        continue;
      }
      // Removes the name: a link put in its place in the meantime goes, never
      // what it leads to.
      RemoveFile(name);
    }
  }
}

}  // namespace dorvane
