// The operating system's part of an atomic save: a new file beside the
// target, its content put on the disk, then moved over the target in one
// step. AtomicFile (files/atomic_file.h) builds on these calls; each
// platform implements them in a file of its own (atomic_replace_posix.cpp,
// atomic_replace_windows.cpp). Names are UTF-8; a call that can fail returns
// 0 or an errno value.
#pragma once

#include <string>

#include "platform/native_file.h"

namespace dorvane {

// Creates fileName for writing. Fails with EEXIST when the name is taken:
// a name another writer (or a crashed run) left behind is never reused.
// A private file is readable by its owner only until its permissions are set
// (platform/permissions.h); otherwise it gets the platform's defaults.
int CreateNewFile(const std::string& fileName, bool privateFile,
                  NativeFile& file);

// Puts the content written to file on the disk, then closes it. The file is
// closed whatever the result.
int FlushAndClose(NativeFile file);

// Moves `from` over `to` in one step: `to` names either its old content or
// the new one, never neither and never a mixture. Once it returns 0 the
// move itself is on the disk as far as the platform can tell (a failure to
// make sure of that cannot be undone and is not reported).
int ReplaceWith(const std::string& from, const std::string& to);

// Removes fileName; a failure is ignored (there is nothing left to do).
void RemoveFile(const std::string& fileName) noexcept;

}  // namespace dorvane
