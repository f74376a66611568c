// Whether a file in the working folder is one this program may have made.
#pragma once

#include <string>

namespace dorvane {

// True when name, in the working folder, is a regular file with a single
// name that the running user owns; never when it is a symbolic link (or, on
// Windows, any reparse point), which is not followed. On Windows, where a
// run's files belong to its user's group rights as much as to the user, the
// owner is not asked.
bool IsOwnPlainFile(const std::string& name);

}  // namespace dorvane
