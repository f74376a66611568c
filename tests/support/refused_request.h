// A request for memory no heap grants: half of the address space. From a
// variable, so that the compiler cannot see it. The tests' main
// (gmp_pools_main.cpp) makes the sanitizer build's heap refuse it by
// returning nullptr, as the heaps of the other builds do.
#pragma once

#include <cstddef>
#include <limits>

namespace dorvane::testing {

inline volatile std::size_t tooMuchMemory =
    std::numeric_limits<std::size_t>::max() / 2;

}  // namespace dorvane::testing
