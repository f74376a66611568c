// The name of the processor the program runs on, for the run history.
#pragma once

#include <string>

namespace dorvane {

// The processor's model name as it reports it (for example "Intel(R)
// Xeon(R) Platinum 8375C CPU @ 2.90GHz"), without leading or trailing
// spaces; "unknown" when the processor does not say.
std::string CpuModelName();

}  // namespace dorvane
