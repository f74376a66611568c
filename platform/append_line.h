// Adding one line to the end of a file that other runs may be adding to at
// the same time (the run log, the run history).
#pragma once

#include <string>
#include <string_view>

namespace dorvane {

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
// A symbolic link is written through to the file it names. A name that is
// not a regular file (a directory, a named pipe, a device such as /dev/full)
// is refused without waiting on it.
// Throws FileError naming fileName and the reason when the line could not be
// added; the file then holds exactly its earlier bytes.
void AppendWholeLine(const std::string& fileName, std::string_view line,
                     std::string_view headerOfEmptyFile = {});

}  // namespace dorvane
