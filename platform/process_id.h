// Process ids, which name the temporary files of a run, so that those of a
// run that died can be told from those of one still writing.
#pragma once

#include <cstdint>

namespace dorvane {

// The id of this process.
std::int64_t CurrentProcessId();

// False only when no process with this id runs any more. A process that
// exists but belongs to another user counts as running.
bool ProcessIsRunning(std::int64_t processId);

// Whether the system could give a process this id at all: 0 and numbers
// beyond the system's range are no process's.
bool IsPlausibleProcessId(std::int64_t processId);

}  // namespace dorvane
