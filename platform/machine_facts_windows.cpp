// Windows: RtlGetVersion (ntdll; GetVersionEx lies to programs without a
// manifest), GetLogicalProcessorInformationEx for
// the cores, GlobalMemoryStatusEx, GetProcessMemoryInfo and
// QueryPerformanceFrequency. Under Wine the version is the emulated one.
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine_facts.h"

namespace dorvane {

namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

void ReadOperatingSystem(MachineFacts& facts) {
  facts.osName = "Windows";
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return;
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (rtlGetVersion == nullptr) return;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (rtlGetVersion(&version) != 0) return;
  facts.osRelease = std::to_string(version.dwMajorVersion) + "." +
                    std::to_string(version.dwMinorVersion) + "." +
                    std::to_string(version.dwBuildNumber);
  // The service pack's name, ASCII in practice.
  for (const wchar_t* c = version.szCSDVersion; *c != L'\0'; ++c) {
    facts.osVersion += *c < 0x80 ? static_cast<char>(*c) : '?';
  }
}

std::int32_t PhysicalCores() {
  DWORD size = 0;
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
  std::vector<unsigned char> buffer(size);
  auto* first =
      reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore, first, &size)) {
    return 0;
  }
  // One variable-sized entry per core.
  std::int32_t cores = 0;
  for (DWORD offset = 0; offset < size;) {
    const auto* entry =
        reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(
            buffer.data() + offset);
    if (entry->Size == 0) break;
    if (entry->Relationship == RelationProcessorCore) ++cores;
    offset += entry->Size;
  }
  return cores;
}

std::uint64_t InstalledMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

// The peak working set cannot be reset: a run's peak is the process's.
void ResetPeakResidentBytes() {}

std::uint64_t PeakResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
    return 0;
  }
  return counters.PeakWorkingSetSize;
}

void ReadTimer(MachineFacts& facts) {
  // steady_clock of the MinGW runtime reads the performance counter.
  facts.timerName = "steady_clock (QueryPerformanceCounter)";
  LARGE_INTEGER frequency{};
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
    facts.timerResolutionSeconds =
        1.0 / static_cast<double>(frequency.QuadPart);
  }
}

}  // namespace dorvane
