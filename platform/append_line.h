// Adding one line to the end of a file that other runs may be adding to at
// the same time (the run log, the run history).
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_error.h"

namespace dorvane {

// Where an append put its line: the file's length before the append, the
// offset of the line itself (after a header or a line end written first) and
// the length after it.
struct AppendedLine {
  std::uint64_t sizeBefore = 0;
  std::uint64_t lineStart = 0;
  std::uint64_t sizeAfter = 0;
};

// The bytes written before line on a file of size bytes whose last byte is
// lastByte (-1: empty): the header of an empty file, or the end its last line
// is missing.
std::string_view BytesBeforeLine(std::uint64_t size, int lastByte,
                                 std::string_view headerOfEmptyFile);

// Opens a file to append to with open(true), which asks for read access
// too, to see how the file ends; a file that may be written but not read
// (EACCES) is opened with open(false) and appended to all the same, as it
// ends. Returns what open returned and whether the file may be read.
template <class Open>
auto OpenToAppend(const Open& open) {
  using Opened = decltype(open(true));
  try {
    return std::pair<Opened, bool>(open(true), true);
  } catch (const FileError& error) {
    if (error.errorNumber() != EACCES) throw;
    return std::pair<Opened, bool>(open(false), false);
  }
}

// Appends line (which carries its own line end) to fileName, creating the
// file when it is missing. The line lands whole or not at all:
// - appenders in other processes and threads are held off with an exclusive
//   lock on the file for the length of the append, so lines never interleave;
// - a write that stops short (a full disk, a file-size limit) is undone by
//   cutting the file back to the length it had before, so no partial line is
//   ever left behind.
// When the file is empty (a new file, say), headerOfEmptyFile is written
// first, in the same whole append, so that of several runs starting a file
// at once exactly one writes the header.
// The line starts a line of its own: when the file's last byte is not a line
// end (a hand-edited note, a file cut short or extended with zeros), the
// missing end is written first, in the same append, and the earlier bytes
// stay as they are: LF after a closing CR (so that the file's last line ends
// in CR LF), CR LF after anything else.
// A symbolic link is written through to the file it names. A name that is
// not a regular file (a directory, a named pipe, a device such as /dev/full)
// is refused without waiting on it.
// Returns where the line landed. Throws FileError naming fileName and the
// reason when the line could not be added; the file then holds exactly its
// earlier bytes.
AppendedLine AppendWholeLine(const std::string& fileName, std::string_view line,
                             std::string_view headerOfEmptyFile = {});

}  // namespace dorvane
