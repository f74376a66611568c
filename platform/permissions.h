// The permission bits of a file the program replaces: the new file takes
// those of the old one, so a private file stays private.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorvane {

// Read, write and execute for owner, group and others, as POSIX numbers
// them (0644 and so on).
using PermissionBits = std::uint32_t;

// The permission bits of the file at path, or nothing when there is none.
// Throws FileError naming fileName (the program's name for the file) when
// path exists but is not a regular file, which a save never replaces, or
// cannot be examined.
std::optional<PermissionBits> ReplacedFilePermissions(
    const std::string& path, const std::string& fileName);

// Gives the file at path the permission bits. Throws FileError naming
// fileName.
void SetPermissions(const std::string& path, PermissionBits bits,
                    const std::string& fileName);

}  // namespace dorvane
