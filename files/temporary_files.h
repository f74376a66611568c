// The temporary files of saves. A save writes "<name>.<process id>.<n>.tmp"
// beside the file it replaces and renames it over that file; a run that is
// killed in between leaves it behind, and a later run removes it.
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

// The process id in name when name is a temporary file made for a file
// named targetName ("<targetName>.<digits>.<digits>.tmp"), else nothing.
std::optional<std::int64_t> TemporaryFileOwner(std::string_view name,
                                               std::string_view targetName);

// Removes the temporary files of fileNames whose process no longer runs,
// beside each file where a save would write them (a link is followed as a
// save follows it). Files of running processes, this one included, and
// every other name are left alone. A file that cannot be removed stays for
// the next run to try again; nothing is reported.
void RemoveStaleTemporaryFiles(std::span<const char* const> fileNames);

}  // namespace dorvane
