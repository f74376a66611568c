// The test build's seams, read once from the environment
// (cli/test_seams.h). Linked into dorvane-cli-seams only.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/test_seams.h"
#include "files/text.h"

namespace dorvane::cli {

namespace {

chudnovsky::FaultInjection FaultNamed(std::string_view name) {
  chudnovsky::FaultInjection f;
  if (name == "series") {
    f.series = true;
  } else if (name == "square-root") {
    f.squareRoot = true;
  } else if (name == "power-of-ten") {
    f.powerOfTen = true;
  } else if (name == "root-product") {
    f.rootProduct = true;
  } else if (name == "factor-product") {
    f.factorProduct = true;
  } else if (name == "division") {
    f.division = true;
  } else if (name == "scaling") {
    f.scaling = true;
  } else if (name == "decimal-text") {
    f.decimalText = true;
  } else {
    throw std::invalid_argument("DORVANE_TEST_FAULT: no stage " +
                                std::string(name));
  }
  return f;
}

TestSeams FromEnvironment() {
  TestSeams seams;
  if (const char* text = std::getenv("DORVANE_TEST_AVAILABLE_MEMORY")) {
    seams.availableMemory = ParseDecimal<std::uint64_t>(text);
  }
  if (const char* name = std::getenv("DORVANE_TEST_FAULT")) {
    seams.faults = FaultNamed(name);
  }
  return seams;
}

}  // namespace

const TestSeams& ActiveTestSeams() {
  static const TestSeams seams = FromEnvironment();
  return seams;
}

}  // namespace dorvane::cli
