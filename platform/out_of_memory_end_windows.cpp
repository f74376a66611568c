// Windows: WriteFile on the standard error handle (a console takes the
// message's ASCII bytes as they are); TerminateProcess, which, unlike
// ExitProcess, runs no DLL detach code or TLS callbacks that could free
// memory or wait for the threads still computing.
#include <windows.h>

#include "platform/out_of_memory_end.h"

namespace dorvane {

void WriteToStandardErrorNow(const char* bytes, std::size_t size) noexcept {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 65536 ? 65536 : static_cast<DWORD>(size);
    if (!WriteFile(error, bytes, chunk, &written, nullptr) || written == 0) {
      return;
    }
    bytes += written;
    size -= written;
  }
}

void EndProcessNow(int status) noexcept {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

void WaitForTheEnd() noexcept {
  for (;;) Sleep(INFINITE);
}

}  // namespace dorvane
