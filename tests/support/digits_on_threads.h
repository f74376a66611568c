// A row of the tables that compute pi by Chudnovsky's series, in the engine
// and through dorvane-cli: how many digits, on how many threads.
#pragma once

#include <cstdint>

namespace dorvane::testing {

struct DigitsOnThreads {
  std::int64_t digits;
  int threads;
};

}  // namespace dorvane::testing
