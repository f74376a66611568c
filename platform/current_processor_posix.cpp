// POSIX (Linux, glibc): sched_getcpu(3).
#include <sched.h>

#include "platform/current_processor.h"

namespace dorvane {

std::int32_t CurrentProcessor() {
  const int processor = sched_getcpu();
  return processor >= 0 ? processor : -1;
}

}  // namespace dorvane
