// The temporary files of saves. A save writes
// "<name>.<process id>.<n>.<check>.tmp" beside the file it replaces and
// renames it over that file; a run that is killed in between leaves it
// behind, and a later run removes it.
//
// What marks a file as one of ours, so that a user's file is never taken for
// one: the check is sixteen hex digits worked out from the rest of the name
// (the target's name, the process id and the counter), so a name typed or
// copied by hand does not carry it by chance; and the name lives only as
// long as the temporary file (the rename drops it), so the mark never
// reaches a saved file. The clean-up further takes only a regular file, not
// a link, with a single name, that the running user owns, whose process id
// is one the system could give and whose process is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dorvane {

// The path of the n-th temporary file of this process for the file at
// targetPath: in the same folder, so the rename cannot cross file systems.
std::string TemporaryFileName(const std::string& targetPath, std::uint32_t n);

// The same for the given process (a test makes the files of a run that died).
std::string TemporaryFileName(const std::string& targetPath,
                              std::int64_t processId, std::uint32_t n);

// The process id in name when name is one that TemporaryFileName makes for
// a file named targetName, check included; else nothing.
std::optional<std::int64_t> TemporaryFileOwner(std::string_view name,
                                               std::string_view targetName);

// Removes the temporary files of fileNames whose process no longer runs.
// Only the working folder is cleaned, never through a link: a name that is
// a link into another folder (or spells a folder at all) leaves the
// temporary files there alone, for a run in that folder, under that folder's
// lock. Files of running processes, this one included, and every other file
// are left alone. A file that cannot be removed stays for the next run to
// try again; nothing is reported.
void RemoveStaleTemporaryFiles(std::span<const char* const> fileNames);

}  // namespace dorvane
