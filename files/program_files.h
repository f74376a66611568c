// The program's own files, as a path a user gives for something else (the
// picture of --plot) must never reach them: a command that writes where it
// is told writes over none of them, by their name, through a link, or by a
// second name of the same file.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "files/file_names.h"
#include "files/run_history.h"

namespace dorvane {

// Every file a run writes or keeps, in the working folder.
inline constexpr std::array<const char*, 6> kProgramFileNames = {
    kResultFileName, kTextFileName,    kLogFileName,
    kRecordFileName, kHistoryFileName, kHistoryDigestFileName};

// The name of the program's file that writing at path would replace, or
// nothing when path reaches none: a path whose name, or the name of the
// file its links lead to, is one of kProgramFileNames (in any folder, and in
// any case of letters) or a save's temporary file of one; and a path that
// leads to the file one of those names in the working folder leads to,
// whatever its name (a link, a hard link, another spelling of the folder).
// Throws FileError naming path when its links cannot be followed.
std::optional<std::string> ProgramFileAt(const std::string& path);

}  // namespace dorvane
