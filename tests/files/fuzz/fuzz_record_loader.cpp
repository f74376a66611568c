// Feeds arbitrary bytes to the record loader as the content of
// "kiroku.dat" and checks what it makes of them:
// - it never crashes (the sanitizers watch memory and undefined behaviour);
// - every entry after a load lies in NoRecord .. MaxRecordSeconds;
// - no value of a readable line is ever lost (a file with a UTF-16
//   byte-order mark read as the text it encodes): each of the first ten lines
//   that is one number in range gives its entry, whatever the other lines
//   hold, and keeps its place when the load rewrites the file;
// - the table and the decision to rewrite the file agree with the plain
//   line-by-line model; a rewritten file holds the table as loaded, any
//   other file keeps its bytes.
//
// The fuzzer works in a scratch directory of its own, created at start-up.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/record_file.h"
#include "tests/files/record_line_model.h"

namespace {

using dorvane::MaxRecordSeconds;
using dorvane::NoRecord;
using dorvane::RecordTable;

std::filesystem::path scratchDirectory;

void RemoveScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratchDirectory, ignored);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "record loader invariant broken: %s\n", what);
  RemoveScratchDirectory();
  std::abort();
}

// The values of the readable lines among the first ten: a line, cut at LF,
// CR LF or a CR alone (after a byte-order mark at the start), that is only
// blanks around one decimal number in range. Found here independently of
// the model: by hand, with no conversion of the C library.
std::vector<std::pair<std::size_t, long long>> ReadableLines(
    const std::uint8_t* bytes, std::size_t byteCount) {
  // A UTF-16 file is read as its text, one byte per unit.
  const std::string text = dorvane::testing::RecordFileText(
      std::string(reinterpret_cast<const char*>(bytes), byteCount));
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::vector<std::pair<std::size_t, long long>> readable;
  std::size_t pos =
      size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3
                                                                         : 0;
  for (std::size_t line = 0; line < 10 && pos < size; ++line) {
    std::size_t end = pos;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    std::size_t at = pos;
    const auto blank = [&](std::size_t i) {
      return data[i] == ' ' || data[i] == '\t' || data[i] == '\v' ||
             data[i] == '\f';
    };
    while (at < end && blank(at)) ++at;
    const bool negative = at < end && data[at] == '-';
    if (at < end && (data[at] == '-' || data[at] == '+')) ++at;
    const std::size_t digitsAt = at;
    long long magnitude = 0;
    while (at < end && data[at] >= '0' && data[at] <= '9') {
      if (magnitude < 1'000'000'000'000LL) {
        magnitude = magnitude * 10 + (data[at] - '0');
      }
      ++at;
    }
    const bool hasDigits = at > digitsAt;
    while (at < end && blank(at)) ++at;
    const long long value = negative ? -magnitude : magnitude;
    if (hasDigits && at == end && value >= NoRecord &&
        value <= MaxRecordSeconds) {
      readable.emplace_back(line, value);
    }
    pos = end;
    if (pos < size && data[pos] == '\r') {
      ++pos;
      if (pos < size && data[pos] == '\n') ++pos;
    } else if (pos < size) {
      ++pos;  // the LF
    }
  }
  return readable;
}

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("cannot write the input file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) Fail("cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "dorvane-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("no scratch directory");
  scratchDirectory = pattern;
  std::filesystem::current_path(scratchDirectory);
  std::atexit(RemoveScratchDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const char* name = "kiroku.dat";
  WriteFile(name, data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  const dorvane::testing::LineRecordLoad model =
      dorvane::testing::LoadRecordLines(before);

  RecordTable table;
  table.fill(123456789);
  if (dorvane::LoadRecordTable(table)) Fail("a regular file was unreadable");

  for (const std::int32_t entry : table) {
    if (entry < NoRecord || entry > MaxRecordSeconds) {
      Fail("entry out of range");
    }
  }
  const std::string after = ReadFile(name);
  std::vector<std::string> afterLines;
  for (std::size_t at = 0; at < after.size();) {
    const std::size_t end = after.find("\r\n", at);
    if (end == std::string::npos) break;
    afterLines.push_back(after.substr(at, end - at));
    at = end + 2;
  }
  for (const auto& [line, value] : ReadableLines(data, size)) {
    if (table[line] != value) Fail("value of a readable line lost");
    if (model.tooShort && afterLines.at(line) != std::to_string(value)) {
      Fail("value of a readable line lost in the rewrite");
    }
  }
  if (table != model.table) Fail("table differs from the line model");

  if (model.tooShort) {
    std::string expected;
    for (const std::int32_t entry : table) {
      expected += std::to_string(entry) + "\r\n";
    }
    if (after != expected) Fail("too-short file not rewritten as loaded");
  } else if (after != before) {
    Fail("accepted file changed");
  }
  std::remove(name);
  return 0;
}
