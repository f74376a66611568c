// POSIX: kill with signal 0 checks for the process without sending anything;
// only ESRCH says that it is gone (EPERM: it runs as another user).
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process_id.h"

namespace dorvane {

std::int64_t CurrentProcessId() { return ::getpid(); }

bool ProcessIsRunning(std::int64_t processId) {
  if (processId <= 0 || processId != static_cast<pid_t>(processId)) {
    return false;
  }
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

bool IsPlausibleProcessId(std::int64_t processId) {
  // Linux's PID_MAX_LIMIT, the ceiling of pid_max on 64-bit systems; the
  // BSDs and macOS stay far below it.
  constexpr std::int64_t kLargestProcessId = 4194304;
  return processId > 0 && processId <= kLargestProcessId;
}

}  // namespace dorvane
