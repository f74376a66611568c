// What the tests may change in a dorvane-cli: the machine's available
// memory and faults put into a Chudnovsky run. The program itself links
// test_seams_none.cpp, which changes nothing whatever the environment; only
// the test build's dorvane-cli-seams (tests/cli) links the version that
// reads DORVANE_TEST_AVAILABLE_MEMORY (bytes) and DORVANE_TEST_FAULT (a
// stage: "series", "square-root", "power-of-ten", "root-product",
// "factor-product", "division", "scaling", "decimal-text").
#pragma once

#include <cstdint>
#include <optional>

#include "engine/chudnovsky/chudnovsky.h"

namespace dorvane::cli {

struct TestSeams {
  std::optional<std::uint64_t> availableMemory;
  chudnovsky::FaultInjection faults;
};

// The seams of this build: none in the program.
const TestSeams& ActiveTestSeams();

}  // namespace dorvane::cli
