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

// The stages' names, as DORVANE_TEST_FAULT takes them.
constexpr struct {
  std::string_view name;
  // Points to the member to set, so FaultNamed needs no branch for each stage.
  bool chudnovsky::FaultInjection::*flag;
} kFaults[] = {
    {"series", &chudnovsky::FaultInjection::series},
    {"square-root", &chudnovsky::FaultInjection::squareRoot},
    {"power-of-ten", &chudnovsky::FaultInjection::powerOfTen},
    {"root-product", &chudnovsky::FaultInjection::rootProduct},
    {"factor-product", &chudnovsky::FaultInjection::factorProduct},
    {"division", &chudnovsky::FaultInjection::division},
    {"scaling", &chudnovsky::FaultInjection::scaling},
    {"decimal-text", &chudnovsky::FaultInjection::decimalText},
};

// Names must match exactly: "division" sets that one flag and leaves the others at their defaults,
// while "Division" or an empty name throws.
chudnovsky::FaultInjection FaultNamed(std::string_view name) {
  for (const auto& fault : kFaults) {
    if (fault.name != name) continue;
    chudnovsky::FaultInjection faults;
    faults.*fault.flag = true;
    return faults;
  }
  throw std::invalid_argument("DORVANE_TEST_FAULT: no stage " +
                              std::string(name));
}

TestSeams FromEnvironment() {
  TestSeams seams;
  // An unset variable leaves the seam at its default; one set to an empty text still goes to the
  // parser.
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
  // Initialized at the first call, even when several threads arrive together, so later changes to
  // the environment have no effect. If FromEnvironment throws, the error reaches the caller and
  // the next call tries again.
  static const TestSeams seams = FromEnvironment();
  return seams;
}

}  // namespace dorvane::cli
