// Windows: a process that has ended but whose handle someone still holds
// keeps its id, with an exit code other than STILL_ACTIVE; one that cannot
// be opened for lack of rights runs as another user.
#include <windows.h>

#include "files/process_id.h"

namespace dorvane {

std::int64_t CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(std::int64_t processId) {
  if (processId <= 0 || processId > 0xFFFFFFFFLL) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exitCode = 0;
  const bool running =
      !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace dorvane
