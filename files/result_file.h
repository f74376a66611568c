// The result files: the intermediate "pai.dat", which holds the decimal text
// of pi as one line, and "pi.dat", the same digits laid out for reading.
#pragma once

#include <cstdint>
#include <string_view>

#include "files/atomic_file.h"

namespace dorvane {

// Writes "pai.dat" from a text handed over in pieces, so that a long text
// never has to be held whole: the pieces in order, then at Commit the line
// end, giving the bytes WriteResultText gives for the whole text. The file
// is replaced only at Commit; a writer destroyed before it leaves any older
// "pai.dat" as it was. Throws FileError naming "pai.dat" and the reason when
// the file cannot be written.
class ResultTextWriter {
 public:
  ResultTextWriter();
  void Write(std::string_view piece);
  void Commit();

 private:
  AtomicFile file_;
};

// Writes text and a line end (CR LF) to "pai.dat" in the current directory,
// replacing any earlier content. Throws FileError naming "pai.dat" and the
// reason when the file cannot be written; an older "pai.dat" then keeps its
// bytes. text must not be null.
void WriteResultText(const char* text);

// Lays "pai.dat" out into "pi.dat" and deletes "pai.dat".
//
// The text up to its first "e" is copied; the "e", whatever follows it and
// the line end of "pai.dat" are not. Digits stand in groups of ten, ten
// groups to a line separated by single spaces, with an empty line after
// every ten lines; any other character ends its line and is followed by an
// empty line, and the grouping starts afresh behind it. The "e" adds one
// final line end. A text without "e" is laid out up to the end of the file.
// For "3.", D decimals (D a multiple of 1000) and "e0" this gives
// 11 * D / 1000 + 3 lines and 1.112 * D + 8 bytes.
//
// "pi.dat" is replaced as a whole: it holds the old bytes or the new ones,
// never a mixture. Throws FileError naming the file and the reason when
// "pai.dat" cannot be read or "pi.dat" cannot be written. "pai.dat" lives
// only within a computation: once it has been opened as the regular file
// that WriteResultText wrote, it is deleted whether the layout succeeds or
// not (the digits can be computed again; an old "pi.dat" keeps its bytes).
// A "pai.dat" that is missing or is not a regular file is left alone. A
// failed deletion of "pai.dat" is ignored.
void FormatResultFile();

// The bytes of "pai.dat" and of "pi.dat" for digitCount decimals, at most.
std::uint64_t ResultTextBytes(std::int64_t digitCount);
std::uint64_t ResultFileBytes(std::int64_t digitCount);

// Before a computation of digitCount decimals: tries the first step of the
// saves of "pai.dat" and "pi.dat" (a temporary file beside where each name
// leads, removed at once), so that a name that is a directory, a device or
// an unwritable file, or a folder that forbids writing, ends the run before
// its work; and checks that the free space of their folders holds both
// files, which exist side by side while "pi.dat" is laid out. Throws
// FileError naming the file: for the space, with ENOSPC and both figures.
void CheckResultFilesWritable(std::int64_t digitCount);

}  // namespace dorvane
