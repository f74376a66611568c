// How many CPUs this process may run on: what "every core" means for the
// threads. A process started under taskset (or with a Windows affinity
// mask) may use fewer CPUs than the machine has; one file per platform
// implements it.
#pragma once

#include <cstdint>

namespace dorvane {

// The CPUs of the process's affinity, at least 1.
std::int32_t UsableCpuCount();

}  // namespace dorvane
