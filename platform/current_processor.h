// The logical processor a thread is running on, to name the one a wrong
// result came from. The answer can be stale by the time it is read: the
// scheduler may move the thread at any moment.
#pragma once

#include <cstdint>

namespace dorvane {

// The number of the logical processor the calling thread runs on (0 for
// the first), or -1 when the system cannot tell.
std::int32_t CurrentProcessor();

}  // namespace dorvane
