// Windows: GetCurrentProcessorNumber, the number within the thread's
// processor group (a machine with more than 64 logical processors has
// several groups).
#include <windows.h>

#include "platform/current_processor.h"

namespace dorvane {

std::int32_t CurrentProcessor() {
  return static_cast<std::int32_t>(GetCurrentProcessorNumber());
}

}  // namespace dorvane
