#include "files/result_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/text.h"
#include "platform/file_error.h"
#include "platform/link_target.h"
#include "platform/regular_file.h"

namespace dorvane {

ResultTextWriter::ResultTextWriter() : file_(kTextFileName) {}

void ResultTextWriter::Write(std::string_view piece) { file_.Write(piece); }

void ResultTextWriter::Commit() {
  file_.Write(kLineEnd);
  file_.Commit();
}

void WriteResultText(const char* text) {
  if (text == nullptr) throw std::invalid_argument("WriteResultText: no text");
  ResultTextWriter writer;
  writer.Write(text);
  writer.Commit();
}

namespace {

// Deletes "pai.dat" where a link leads, so that the link stays as the saves
// leave it.
void RemoveResultText() {
  try {
    std::remove(LinkTarget(kTextFileName).c_str());
  } catch (const FileError&) {
    // A link that cannot be followed now was followed by the save just
    // before; the file stays behind like any other failed deletion.
  }
}

// Lays input out into a new "pi.dat".
void LayOut(InputFile& input) {
  constexpr int kDigitsPerGroup = 10;
  constexpr int kGroupsPerLine = 10;
  constexpr int kLinesPerBlock = 10;
  AtomicFile output(kResultFileName);
  // Digits written since the current group began, groups completed on the
  // current line, digit lines completed in the current block.
  int digitCount = 0;
  int groupCount = 0;
  int lineCount = 0;
  for (;;) {
    const int c = input.Get();
    if (c == -1) break;  // no end marker: the layout ends with the file
    if (c == 'e') {
      output.Write(kLineEnd);
      break;
    }
    output.Put(static_cast<char>(c));
    if (!IsDigit(c)) {
      output.Write(kLineEnd);
      output.Write(kLineEnd);
      digitCount = 0;
      groupCount = 0;
      lineCount = 0;
      continue;
    }
    if (++digitCount < kDigitsPerGroup) continue;
    digitCount = 0;
    if (++groupCount < kGroupsPerLine) {
      output.Put(' ');
      continue;
    }
    groupCount = 0;
    output.Write(kLineEnd);
    if (++lineCount == kLinesPerBlock) {
      lineCount = 0;
      output.Write(kLineEnd);
    }
  }
  output.Commit();
}

}  // namespace

void FormatResultFile() {
  std::optional<InputFile> input = InputFile::Open(kTextFileName);
  if (!input) throw FileError(kTextFileName, ENOENT);
  // From here on "pai.dat" is the regular file the computation just wrote:
  // it goes whether the layout succeeds or not.
  try {
    LayOut(*input);
  } catch (...) {
    input.reset();
    RemoveResultText();
    throw;
  }
  input.reset();
  RemoveResultText();
}

std::uint64_t ResultTextBytes(std::int64_t digitCount) {
  // "3.", the decimals, "e0" and the line end.
  return static_cast<std::uint64_t>(digitCount) + 6;
}

std::uint64_t ResultFileBytes(std::int64_t digitCount) {
  // Every 100 decimals nine spaces and a line end, every 1000 an empty
  // line; "3.", its empty line and the last line end.
  const auto digits = static_cast<std::uint64_t>(digitCount);
  return digits + (digits + 99) / 100 * 11 + (digits + 999) / 1000 * 2 + 16;
}

namespace {

namespace fs = std::filesystem;

// The folder where fileName finally leads, as a path the file system
// takes.
fs::path FolderWhereLeads(const char* fileName) {
  const std::string folder = FolderOf(LinkTarget(fileName));
  return folder.empty() ? fs::path(".") : fs::path(folder);
}

// Megabytes as a refusal names them: what is needed rounded up, what is
// free rounded down.
std::string Megabytes(std::uint64_t bytes, bool up) {
  return std::to_string((bytes + (up ? 999'999 : 0)) / 1'000'000) + " MB";
}

// Throws the FileError of fileName when its folder has less than bytes
// free; a folder whose space cannot be read is passed (its save says).
void CheckSpace(const char* fileName, const fs::path& folder,
                std::uint64_t bytes, const std::string& what) {
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  if (error || space.available >= bytes) return;
  throw FileError(fileName, ENOSPC,
                  "the digits need about " + Megabytes(bytes, true) + " (" +
                      what + "), only " + Megabytes(space.available, false) +
                      " are free in its folder: not started");
}

}  // namespace

void CheckResultFilesWritable(std::int64_t digitCount) {
  for (const char* fileName : {kTextFileName, kResultFileName}) {
    const AtomicFile trial(fileName);  // removed, never committed
  }
  const fs::path textFolder = FolderWhereLeads(kTextFileName);
  const fs::path resultFolder = FolderWhereLeads(kResultFileName);
  const std::uint64_t text = ResultTextBytes(digitCount);
  const std::uint64_t result = ResultFileBytes(digitCount);
  std::error_code error;
  if (fs::equivalent(textFolder, resultFolder, error)) {
    CheckSpace(kResultFileName, resultFolder, text + result,
               std::string(kTextFileName) + " and " + kResultFileName);
  } else {
    CheckSpace(kTextFileName, textFolder, text, kTextFileName);
    CheckSpace(kResultFileName, resultFolder, result, kResultFileName);
  }
}

}  // namespace dorvane
