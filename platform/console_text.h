// Text for a person, written so that it reads right wherever it goes, and
// the command line as the user typed it; one file per platform implements
// them.
//
// The program's text is UTF-8. A Windows console shows bytes in its code
// page (437, 932, ...), which turns Japanese into mojibake: there the text
// goes to the console as UTF-16. A file or a pipe gets the UTF-8 bytes on
// every platform. Likewise Windows passes main() its arguments in the ANSI
// code page, whose best-fit mapping turns characters the page lacks into
// look-alikes (a full-width digit into a digit): the arguments are read as
// UTF-16 and converted to UTF-8 instead.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// Writes text to stream and flushes it. Returns false with errno set when
// it could not be written whole.
bool WriteText(std::FILE* stream, std::string_view text);

// Writes text's bytes as they are to stream and flushes it; what WriteText
// does where the stream is no console. Returns false with errno set on a
// failure.
bool WriteBytes(std::FILE* stream, std::string_view text);

// The arguments after the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace dorvane
