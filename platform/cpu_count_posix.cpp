// Linux: the CPUs of the process's affinity mask (sched_getaffinity), in a
// set large enough for any machine; the hardware's count where the mask
// cannot be read.
#include <sched.h>

#include <memory>
#include <thread>

#include "platform/cpu_count.h"

namespace dorvane {

std::int32_t UsableCpuCount() {
  constexpr int kMaxCpus = 8192;
  const std::size_t size = CPU_ALLOC_SIZE(kMaxCpus);
  const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(
      CPU_ALLOC(kMaxCpus), [](cpu_set_t* s) { CPU_FREE(s); });
  if (set && ::sched_getaffinity(0, size, set.get()) == 0) {
    const int count = CPU_COUNT_S(size, set.get());
    if (count > 0) return count;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<std::int32_t>(cores);
}

}  // namespace dorvane
