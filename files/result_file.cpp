#include "files/result_file.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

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

}  // namespace dorvane
