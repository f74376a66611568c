#include "files/record_file.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "files/atomic_file.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/text.h"

namespace dorvane {

namespace {

constexpr const char* kRecordFileName = "kiroku.dat";

// The file read byte by byte, with the end-of-file indicator of a C stream:
// it is set by the read that runs into the end of the file, and stays set.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}

  int Get() {
    if (atEnd_) return EOF;
    const int c = std::getc(file_);
    if (c == EOF) {
      atEnd_ = true;
      failed_ = std::ferror(file_) != 0;
    }
    return c;
  }
  // Puts back a byte that Get returned (never EOF).
  void Unget(int c) { std::ungetc(c, file_); }

  bool atEnd() const { return atEnd_; }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_;
  bool atEnd_ = false;
  bool failed_ = false;
};

// White space as "%d" skips it in the C locale.
bool IsSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// One "%d" read: skips white space, takes an optional sign and the digits
// behind it, and leaves the first byte after them unread. Returns false when
// no number is converted: at the end of the file, or at a byte that cannot
// begin a number (left unread), or after a sign with no digit behind it (the
// sign is consumed, the byte after it left unread). A number beyond the range
// of 32 bits converts to a value outside the range of an entry; its exact
// value does not matter.
bool ReadNumber(ByteReader& reader, std::int64_t& value) {
  int c = reader.Get();
  while (IsSpace(c)) c = reader.Get();
  if (c == EOF) return false;
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = reader.Get();
  if (!IsDigit(c)) {
    if (c != EOF) reader.Unget(c);
    return false;
  }
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  while (IsDigit(c)) {
    if (magnitude < kCeiling) magnitude = magnitude * 10 + (c - '0');
    c = reader.Get();
  }
  if (c != EOF) reader.Unget(c);
  value = negative ? -magnitude : magnitude;
  return true;
}

bool InRecordRange(std::int64_t value) {
  return value >= NoRecord && value <= MaxRecordSeconds;
}

}  // namespace

void LoadRecordTable(RecordTable& table) {
  table.fill(NoRecord);
  InputFile file(std::fopen(kRecordFileName, "rb"));
  if (!file) {
    if (errno == ENOENT) SaveRecordTable(table);
    return;
  }
  ByteReader reader(file.get());
  // The index of the read that ran into the end of the file; kSizeCount when
  // all ten reads stayed short of it.
  int stopIndex = kSizeCount;
  for (int i = 0; i < kSizeCount; ++i) {
    std::int64_t value = 0;
    if (ReadNumber(reader, value) && InRecordRange(value)) {
      table[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(value);
    }
    if (reader.atEnd()) {
      stopIndex = i;
      break;
    }
  }
  file.reset();
  // A read error says nothing about the length of the file: leave it be.
  if (!reader.failed() && stopIndex < kSizeCount - 1) {
    SaveRecordTable(table);
  }
}

void SaveRecordTable(const RecordTable& table) {
  std::string content;
  for (const std::int32_t entry : table) {
    content += std::to_string(entry);
    content += kLineEnd;
  }
  try {
    WriteFileAtomically(kRecordFileName, content);
  } catch (const FileError&) {
    // The records are kept in memory by the caller; the old file stays.
  }
}

void UpdateBestTime(RecordTable& table, std::int32_t sizeIndex,
                    std::int32_t seconds) {
  if (sizeIndex < 0 || sizeIndex >= kSizeCount) {
    throw std::out_of_range("UpdateBestTime: size index " +
                            std::to_string(sizeIndex));
  }
  if (seconds < 0 || seconds > MaxRecordSeconds) return;
  std::int32_t& entry = table[static_cast<std::size_t>(sizeIndex)];
  if (entry == NoRecord || entry > seconds) {
    entry = seconds;
    SaveRecordTable(table);
  }
}

}  // namespace dorvane
