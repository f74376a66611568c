#include "files/record_file.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "files/atomic_file.h"
#include "files/file_names.h"
#include "files/text.h"
#include "platform/regular_file.h"

namespace dorvane {

namespace {

// White space around a number on its line.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The characters of the record file, one byte each. A file that begins with
// a UTF-16 byte-order mark (Notepad's "Unicode", little-endian, and its
// big-endian form) is read by its 16-bit units: a unit in ASCII is that
// character, any other unit (and an odd last byte) stands for a character
// that no number holds. Every other file is read byte by byte.
class RecordText {
 public:
  explicit RecordText(InputFile& file) : file_(file) {
    const int first = file_.Get();
    const int second = first == -1 ? -1 : file_.Peek();
    if ((first == 0xFF && second == 0xFE) ||
        (first == 0xFE && second == 0xFF)) {
      file_.Get();
      encoding_ = first == 0xFF ? Encoding::kUtf16Little : Encoding::kUtf16Big;
      ahead_ = kNothing;
    } else {
      ahead_ = first;
    }
  }

  // The next character (0 .. 255), or -1 at the end of the file.
  int Get() {
    const int c = Peek();
    ahead_ = kNothing;
    return c;
  }
  int Peek() {
    if (ahead_ == kNothing) ahead_ = Next();
    return ahead_;
  }

 private:
  enum class Encoding { kBytes, kUtf16Little, kUtf16Big };
  static constexpr int kNothing = -2;
  static constexpr int kForeign = 0xFF;  // neither blank, sign nor digit

  int Next() {
    if (encoding_ == Encoding::kBytes) return file_.Get();
    const int first = file_.Get();
    if (first == -1) return -1;
    const int second = file_.Get();
    if (second == -1) return kForeign;
    const int unit = encoding_ == Encoding::kUtf16Little ? first | second << 8
                                                         : first << 8 | second;
    return unit < 0x80 ? unit : kForeign;
  }

  InputFile& file_;
  Encoding encoding_ = Encoding::kBytes;
  int ahead_ = kNothing;  // a character read ahead, or kNothing
};

// One line of the record file.
struct RecordLine {
  bool exists = false;      // false: the file ended before the line began
  bool terminated = false;  // a line end (LF, CR LF or CR) closes it
  bool isNumber = false;    // blanks, an optional sign, digits, blanks
  std::int64_t value = 0;   // saturated far outside the range of an entry
};

// Reads one line: up to and including its line end, which is LF, CR LF or a
// CR alone, or up to the end of the file. The first line may begin with a
// byte-order mark, which is skipped; part of a mark damages the line.
RecordLine ReadLine(RecordText& source, bool firstLine) {
  enum class State { Before, Sign, Digits, After, Damaged };
  constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
  RecordLine line;
  State state = State::Before;
  bool negative = false;
  std::int64_t magnitude = 0;
  std::size_t position = 0;
  std::size_t markLength = 0;  // bytes of the byte-order mark taken
  for (int c = source.Get(); c != -1; c = source.Get(), ++position) {
    line.exists = true;
    if (firstLine && position == markLength &&
        position < kByteOrderMark.size()) {
      if (c == static_cast<unsigned char>(kByteOrderMark[position])) {
        ++markLength;
        continue;
      }
      if (markLength > 0) state = State::Damaged;  // a mark cut short
    }
    if (c == '\n' || c == '\r') {
      if (c == '\r' && source.Peek() == '\n') source.Get();
      line.terminated = true;
      break;
    }
    switch (state) {
      case State::Before:
        if (IsBlank(c)) break;
        if (c == '-' || c == '+') {
          negative = c == '-';
          state = State::Sign;
          break;
        }
        [[fallthrough]];
      case State::Sign:
      case State::Digits:
        if (IsDigit(c)) {
          if (magnitude < kCeiling) magnitude = magnitude * 10 + (c - '0');
          state = State::Digits;
        } else if (state == State::Digits && IsBlank(c)) {
          state = State::After;
        } else {
          state = State::Damaged;
        }
        break;
      case State::After:
        if (!IsBlank(c)) state = State::Damaged;
        break;
      case State::Damaged:
        break;
    }
  }
  line.isNumber = state == State::Digits || state == State::After;
  line.value = negative ? -magnitude : magnitude;
  return line;
}

bool InRecordRange(std::int64_t value) {
  return value >= NoRecord && value <= MaxRecordSeconds;
}

// Fills table from the open file. Returns true when the file is too short:
// it ends within its first nine lines.
bool ReadRecordLines(InputFile& file, RecordTable& table) {
  RecordText text(file);
  for (int i = 0; i < kSizeCount; ++i) {
    const RecordLine line = ReadLine(text, i == 0);
    if (!line.exists) return i < kSizeCount - 1;
    if (line.isNumber && InRecordRange(line.value)) {
      table[static_cast<std::size_t>(i)] =
          static_cast<std::int32_t>(line.value);
    }
    if (!line.terminated) return i < kSizeCount - 1;
  }
  return false;
}

}  // namespace

std::optional<FileError> LoadRecordTable(RecordTable& table) {
  table.fill(NoRecord);
  bool missing = false;
  bool tooShort = false;
  try {
    std::optional<InputFile> file = InputFile::Open(kRecordFileName);
    missing = !file;
    if (file) tooShort = ReadRecordLines(*file, table);
  } catch (const FileError& error) {
    // Whatever was read from a file that could not be read to its end is
    // not trusted, and the file is never written over.
    table.fill(NoRecord);
    return error;
  }
  if (missing || tooShort) SaveRecordTable(table);
  return std::nullopt;
}

void SaveRecordTable(const RecordTable& table) {
  std::string content;
  for (const std::int32_t entry : table) {
    content += std::to_string(entry);
    content += kLineEnd;
  }
  WriteFileAtomically(kRecordFileName, content);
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
