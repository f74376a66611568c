// Windows: OpenProcess finds a process by its id; GetExitCodeProcess tells
// whether it still runs. A process object outlives its process while anyone
// holds a handle to it, which is why the exit code is asked and the
// successful open alone proves nothing. A process that ended with the exit
// code STILL_ACTIVE (259) looks as if it ran: its temporary files then stay
// until a later run, which is the safe way to be wrong.
#include <windows.h>

#include "platform/process_id.h"

namespace dorvane {

std::int64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(std::int64_t processId) {
  if (processId <= 0 || processId != static_cast<DWORD>(processId)) {
    return false;
  }
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(processId));
  if (process == nullptr) {
    // No process has the id (ERROR_INVALID_PARAMETER); any other failure,
    // access denied above all, means it exists.
    return GetLastError() != ERROR_INVALID_PARAMETER;
  }
  DWORD exitCode = 0;
  const bool running =
      !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

bool IsPlausibleProcessId(std::int64_t processId) {
  // Windows gives process ids as nonzero multiples of four in a DWORD.
  return processId > 0 && processId <= 0xFFFFFFFF && processId % 4 == 0;
}

}  // namespace dorvane
