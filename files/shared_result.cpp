/*
 * Builds the result text with its keyed checksum, checks such a text again, and takes the digest
 * of the digit file. SharedResultText and CheckSharedResultText mirror each other: both compute
 * the checksum over the bytes from the header through the line end of the last field, so a change
 * to the layout on one side needs the same on the other. WriteSharedResult turns away the
 * program's own data files before it writes anything.
 */
#include "files/shared_result.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/program_files.h"
#include "files/run_history.h"
#include "files/text.h"
#include "platform/file_error.h"
#include "platform/regular_file.h"
#include "platform/sha256.h"

namespace dorvane {

namespace {

namespace fs = std::filesystem;

// The check demands exactly these names in this order, whereas SharedResultText writes whatever
// fields it is given. A caller that leaves one out or reorders them produces a file judged
// NotAResultFile, and so does a new name here for files written before it.
constexpr std::array<std::string_view, 23> kFieldNames = {
    "digits",
    "method",
    "threads",
    "requested_threads",
    "kernel",
    "started",
    "first_pass_seconds",
    "total_seconds",
    "verified",
    "check",
    "check_seconds",
    "last_digits",
    "pi_dat_sha256",
    "digits_sha256",
    "version",
    "cpu",
    "logical_processors",
    "physical_cores",
    "memory_bytes",
    "os",
    "os_version",
    "timer",
    "timer_resolution_seconds",
};

constexpr std::string_view kSeparator = ": ";
constexpr std::string_view kChecksumName = "checksum";
// The space at the end belongs to the value and is compared with it.
constexpr std::string_view kChecksumKind = "hmac-sha256 ";

// A result file is a few kilobytes; anything far longer is not one.
constexpr std::size_t kMaxSharedResultBytes = 64 * 1024;

std::string Line(std::string_view name, std::string_view value) {
  std::string line(name);
  line += kSeparator;
  line += value;
  line += kLineEnd;
  return line;
}

}  // namespace

std::span<const std::string_view> SharedResultFieldNames() {
  return kFieldNames;
}

std::string SharedResultChecksum(std::string_view bytes) {
  return std::string(kChecksumKind) +
         Sha256Hex(HmacSha256(kSharedResultKey, bytes));
}

std::string SharedResultText(std::span<const SharedResultField> fields) {
  std::string text(kSharedResultHeader);
  text += kLineEnd;
  for (const SharedResultField& field : fields) {
    // Cleaning turns CR and LF into "?", so a value cannot start a line of its own. The check sees
    // the cleaned value, not the caller's.
    text += Line(field.name, PrintableAscii(field.value));
  }
  // The checksum is taken while text still ends at the last field, so its own line is not covered.
  return text + Line(kChecksumName, SharedResultChecksum(text));
}

std::optional<std::string_view> SharedResultCheck::Value(
    std::string_view name) const {
  for (const SharedResultField& field : fields) {
    if (field.name == name) return field.value;
  }
  return std::nullopt;
}

SharedResultCheck CheckSharedResultText(std::string_view bytes) {
  SharedResultCheck check;
  std::string_view rest = bytes;
  // The next line without its line end; none when no CR LF ends it.
  const auto takeLine = [&rest]() -> std::optional<std::string_view> {
    const std::size_t end = rest.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + kLineEnd.size());
    return line;
  };
  // A missing line compares unequal to the header too, and the untouched check already says
  // NotAResultFile.
  if (takeLine() != kSharedResultHeader) return check;
  std::vector<SharedResultField> fields;
  for (const std::string_view name : kFieldNames) {
    const std::optional<std::string_view> line = takeLine();
    // The separator must follow the name at once, or "check" would also accept a "check_seconds"
    // line. starts_with comes first because substr would throw on a line shorter than the name.
    if (!line || !line->starts_with(name) ||
        line->substr(name.size(), kSeparator.size()) != kSeparator) {
      return check;
    }
    fields.push_back(
        {std::string(name),
         std::string(line->substr(name.size() + kSeparator.size()))});
  }
  // Must be taken before the next takeLine: at this point rest begins at the checksum line, so the
  // difference in sizes is everything before it.
  const std::string_view signedBytes =
      bytes.substr(0, bytes.size() - rest.size());
  const std::optional<std::string_view> last = takeLine();
  if (!last || !rest.empty() || !last->starts_with(kChecksumName) ||
      last->substr(kChecksumName.size(), kSeparator.size()) != kSeparator) {
    return check;
  }
  // Fields are handed over only once the whole layout fits, so an Edited result still shows its
  // values and a NotAResultFile has none.
  check.fields = std::move(fields);
  check.verdict = last->substr(kChecksumName.size() + kSeparator.size()) ==
                          SharedResultChecksum(signedBytes)
                      ? SharedResultVerdict::Intact
                      : SharedResultVerdict::Edited;
  return check;
}

SharedResultCheck CheckSharedResultFile(const std::string& fileName) {
  std::optional<InputFile> file = InputFile::Open(fileName);
  if (!file) throw FileError(fileName, ENOENT);
  std::string bytes;
  for (std::string_view block = file->GetBlock(); !block.empty();
       block = file->GetBlock()) {
    // Tested before appending, so a huge file is given up early; exactly 65536 bytes still pass.
    if (bytes.size() + block.size() > kMaxSharedResultBytes) {
      throw FileError(fileName, EFBIG, "longer than any result file");
    }
    bytes += block;
  }
  return CheckSharedResultText(bytes);
}

bool IsProgramDataFile(const std::string& fileName) {
  try {
    return ProgramFileAt(fileName).has_value();
  } catch (const FileError&) {
    return false;  // links that lead nowhere: the save says so itself
  }
}

void WriteSharedResult(const std::string& fileName,
                       std::span<const SharedResultField> fields) {
  if (IsProgramDataFile(fileName)) {
    throw FileError(fileName, EEXIST,
                    "one of the program's own data files, never replaced by "
                    "a result file");
  }
  WriteFileAtomically(fileName, SharedResultText(fields));
}

ResultFileDigest DigestResultFile(std::size_t lastDigitCount) {
  std::optional<InputFile> file = InputFile::Open(kResultFileName);
  if (!file) throw FileError(kResultFileName, ENOENT);
  Sha256 hasher;
  std::string last;
  for (std::string_view block = file->GetBlock(); !block.empty();
       block = file->GetBlock()) {
    // The hash takes every byte, spaces and line ends included, while last gathers digits only.
    hasher.Update(block);
    for (const char c : block) {
      if (IsDigit(c)) last += c;
    }
    // Trimming waits until twice the wanted length is passed, so the front is not erased for every
    // small block. For 50 digits, up to 100 may stay between blocks, and the cut after the loop
    // leaves 50; a file with fewer digits gives all it has.
    if (last.size() > 2 * lastDigitCount) {
      last.erase(0, last.size() - lastDigitCount);
    }
  }
  if (last.size() > lastDigitCount) {
    last.erase(0, last.size() - lastDigitCount);
  }
  return {Sha256Hex(hasher.Final()), last};
}

}  // namespace dorvane
