// Where a name finally leads. A file the program replaces is replaced where
// it really lies, so that a symbolic link under one of the program's names
// stays a link and the file it names takes the new content.
#pragma once

#include <string>

namespace dorvane {

// The path that fileName leads to: fileName itself unless it is a symbolic
// link; a chain of links is followed to its end. A relative link is taken
// from the folder of the link. A link to a missing file gives the path it
// names, so that a save can create the file there. Throws FileError naming
// fileName when a link cannot be read or the chain does not end (a loop).
std::string LinkTarget(const std::string& fileName);

// The characters that end a folder in a path: '/', and on Windows '\\' too.
extern const char* const kFolderSeparators;

// The folder part of path with its final separator ("" for a bare name),
// and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace dorvane
