// Feeds arbitrary bytes to the record loader as the content of
// "kiroku.dat" and checks what it makes of them:
// - it never crashes (the sanitizers watch memory and undefined behaviour);
// - every entry after a load lies in NoRecord .. MaxRecordSeconds;
// - each of the first ten numbers before any text that is not a number is
//   kept in its entry when it is in range, and is NoRecord otherwise;
// - the table and the decision to rewrite the file agree with ten fscanf
//   reads and the stream's end-of-file indicator; a rewritten file holds the
//   table as loaded, any other file keeps its bytes.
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
#include "tests/files/scanf_record_model.h"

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

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The first ten numbers of the text up to the first thing that is not white
// space or a number, saturated far beyond the range of an entry.
std::vector<long long> LeadingNumbers(const std::uint8_t* data,
                                      std::size_t size) {
  std::vector<long long> numbers;
  std::size_t pos = 0;
  while (numbers.size() < 10) {
    while (pos < size && IsSpace(data[pos])) ++pos;
    std::size_t digitsAt = pos;
    if (digitsAt < size && (data[digitsAt] == '-' || data[digitsAt] == '+')) {
      ++digitsAt;
    }
    if (digitsAt >= size || !IsDigit(data[digitsAt])) break;
    long long magnitude = 0;
    std::size_t end = digitsAt;
    for (; end < size && IsDigit(data[end]); ++end) {
      if (magnitude < 1'000'000'000'000LL) {
        magnitude = magnitude * 10 + (data[end] - '0');
      }
    }
    numbers.push_back(data[pos] == '-' ? -magnitude : magnitude);
    pos = end;
  }
  return numbers;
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
  const dorvane::testing::ScanfRecordLoad model =
      dorvane::testing::ScanfLoadRecordFile(name);
  const std::vector<long long> numbers = LeadingNumbers(data, size);

  RecordTable table;
  table.fill(123456789);
  dorvane::LoadRecordTable(table);

  for (const std::int32_t entry : table) {
    if (entry < NoRecord || entry > MaxRecordSeconds) {
      Fail("entry out of range");
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const long long n = numbers[i];
    const bool inRange = n >= NoRecord && n <= MaxRecordSeconds;
    if (table[i] != (inRange ? n : NoRecord)) Fail("leading number lost");
  }
  if (table != model.table) Fail("table differs from fscanf reads");

  const std::string after = ReadFile(name);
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
