#include "commands/history_digest.h"

#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/text.h"
#include "platform/file_error.h"
#include "platform/regular_file.h"

namespace dorvane {

namespace {

namespace fs = std::filesystem;

// The first line of the digest file, which marks it as the program's; the
// number is the layout's. A digest of another layout is made again.
constexpr std::string_view kDigestMark = "dorvane history digest ";
constexpr std::string_view kDigestHeader = "dorvane history digest 3";

// A digest file beyond this length is not one the program wrote.
constexpr std::size_t kMaxDigestBytes = 1 << 20;

// What tells one state of the history file from another.
struct Stamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the file clock's ticks
  bool operator==(const Stamp&) const = default;
};

// The stamp of a history that does not exist.
constexpr Stamp kNoHistory{0, std::numeric_limits<std::int64_t>::min()};

// The history's stamp now; nothing when it cannot be had (a name that is not
// a regular file, an error): the history is then read as it is.
std::optional<Stamp> HistoryStamp() {
  std::error_code error;
  const fs::file_status status = fs::status(kHistoryFileName, error);
  if (status.type() == fs::file_type::not_found) return kNoHistory;
  if (error || status.type() != fs::file_type::regular) return std::nullopt;
  const std::uintmax_t size = fs::file_size(kHistoryFileName, error);
  if (error) return std::nullopt;
  const fs::file_time_type modified =
      fs::last_write_time(kHistoryFileName, error);
  if (error) return std::nullopt;
  return Stamp{size,
               static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

std::string CurrentFolder() {
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  return error ? std::string() : folder.string();
}

struct Digest {
  std::string folder;  // the folder whose history it sums up
  Stamp stamp;         // the history it sums up
  std::map<RunWork, DigitCountDigest> counts;
};

std::string DigestText(const Digest& digest) {
  std::string text(kDigestHeader);
  text += kLineEnd;
  text += std::to_string(digest.stamp.size) + "," +
          std::to_string(digest.stamp.modified);
  text += kLineEnd;
  for (const auto& [work, count] : digest.counts) {
    if (!count.latest) continue;
    text += std::to_string(work.digits) + "," +
            (count.best ? std::to_string(count.best->count()) : "") + ",";
    text += HistoryLine(*count.latest);  // with its line end
  }
  return text;
}

std::optional<std::int64_t> SignedDecimal(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::optional<std::int64_t> value = ParseDecimal<std::int64_t>(text);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// The digest in text, or nothing when it is not one the program wrote.
std::optional<Digest> ParseDigest(std::string_view text) {
  const auto takeLine = [&text]() -> std::optional<std::string_view> {
    const std::size_t end = text.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kLineEnd.size());
    return line;
  };
  if (takeLine() != kDigestHeader) return std::nullopt;
  const std::optional<std::string_view> stampLine = takeLine();
  if (!stampLine) return std::nullopt;
  const std::size_t comma = stampLine->find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto size = ParseDecimal<std::uint64_t>(stampLine->substr(0, comma));
  const auto modified = SignedDecimal(stampLine->substr(comma + 1));
  if (!size || !modified) return std::nullopt;
  Digest digest;
  digest.stamp = {*size, *modified};
  while (!text.empty()) {
    const std::optional<std::string_view> line = takeLine();
    if (!line) return std::nullopt;
    const std::size_t first = line->find(',');
    const std::size_t second = line->find(',', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      return std::nullopt;
    }
    const auto digits = ParseDecimal<std::int32_t>(line->substr(0, first));
    const std::string_view bestText =
        line->substr(first + 1, second - first - 1);
    const auto best = ParseDecimal<std::int64_t>(bestText);
    const RunHistory latest = ParseRunHistory(
        std::string(line->substr(second + 1)) + std::string(kLineEnd));
    if (!digits || (!best && !bestText.empty()) || latest.entries.size() != 1 ||
        latest.skippedLines != 0 || latest.entries[0].digits != *digits) {
      return std::nullopt;
    }
    DigitCountDigest& count = digest.counts[WorkOf(latest.entries[0])];
    if (best) count.best = std::chrono::microseconds(*best);
    count.latest = latest.entries[0];
  }
  return digest;
}

// What lies under the digest file's name.
struct DigestFile {
  bool ours = false;  // missing, or written by the program
  std::optional<Digest> digest;
};

DigestFile LoadDigestFile() {
  try {
    std::optional<InputFile> file = InputFile::Open(kHistoryDigestFileName);
    if (!file) return {true, std::nullopt};
    std::string text;
    for (std::string_view block = file->GetBlock(); !block.empty();
         block = file->GetBlock()) {
      if (text.size() + block.size() > kMaxDigestBytes) return {};
      text += block;
    }
    std::optional<Digest> digest = ParseDigest(text);
    return {digest.has_value() || text.starts_with(kDigestMark),
            std::move(digest)};
  } catch (const FileError&) {
    return {};
  }
}

void SaveDigestFile(const Digest& digest) {
  if (!LoadDigestFile().ours) return;
  try {
    WriteFileAtomically(kHistoryDigestFileName, DigestText(digest));
  } catch (const FileError&) {
    // A cache: the next run reads the history instead.
  }
}

std::mutex digestMutex;
std::optional<Digest> current;  // guarded by digestMutex

// The digest of the history in the current folder as it is now, with
// digestMutex held: the one in memory, the file's, or one made by reading
// the history, which is kept (and saved when save is set) unless the history
// changed while it was read. Throws FileError naming the history when it
// cannot be read.
Digest CurrentDigest(bool save) {
  const std::string folder = CurrentFolder();
  const std::optional<Stamp> stamp = HistoryStamp();
  if (current && stamp && current->folder == folder &&
      current->stamp == *stamp) {
    return *current;
  }
  current.reset();
  if (stamp && *stamp != kNoHistory) {
    if (std::optional<Digest> saved = LoadDigestFile().digest;
        saved && saved->stamp == *stamp) {
      saved->folder = folder;
      current = saved;
      return *current;
    }
  }
  Digest digest;
  digest.folder = folder;
  ReadRunHistory([&digest](const HistoryEntry& entry) {
    digest.counts[WorkOf(entry)].Add(entry);
  });
  if (const std::optional<Stamp> after = HistoryStamp();
      stamp && after && *stamp == *after) {
    digest.stamp = *stamp;
    current = digest;
    if (save && *stamp != kNoHistory) SaveDigestFile(digest);
  }
  return digest;
}

}  // namespace

DigitCountDigest HistoryDigestOf(const RunWork& work) {
  const std::lock_guard<std::mutex> hold(digestMutex);
  const Digest digest = CurrentDigest(false);
  const auto found = digest.counts.find(work);
  return found == digest.counts.end() ? DigitCountDigest{} : found->second;
}

void PrepareHistoryDigest() noexcept {
  const std::lock_guard<std::mutex> hold(digestMutex);
  try {
    CurrentDigest(true);
  } catch (...) {
    current.reset();
  }
}

void NoteAppendedHistoryEntry(const HistoryEntry& entry,
                              const AppendedLine& where) noexcept {
  const std::lock_guard<std::mutex> hold(digestMutex);
  try {
    // Only the line itself was added, or the header of a new file with it.
    if (!current || current->folder != CurrentFolder() ||
        current->stamp.size != where.sizeBefore ||
        (where.lineStart != where.sizeBefore && where.sizeBefore != 0)) {
      current.reset();
      return;
    }
    const std::optional<Stamp> stamp = HistoryStamp();
    if (!stamp || stamp->size != where.sizeAfter) {
      current.reset();  // another run appended too
      return;
    }
    current->counts[WorkOf(entry)].Add(entry);
    current->stamp = *stamp;
    SaveDigestFile(*current);
  } catch (...) {
    current.reset();
  }
}

}  // namespace dorvane
