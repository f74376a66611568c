// The ways pi is computed, each described in one place: its name in the
// history and the reports, the digit counts it takes, the method a count
// runs by when none is asked for, and the memory a run takes at its peak.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dorvane {

// How pi is computed: Machin's formula on fixed-point arrays (the
// benchmark, and the window's only method), or Chudnovsky's series on GMP
// integers (many digits fast; never a record).
enum class ComputeMethod {
  Machin,
  Chudnovsky,
};

// What one method is.
struct MethodFacts {
  ComputeMethod method;
  // "machin", "chudnovsky": the name in the history and the reports.
  std::string_view name;
  // The counts it takes.
  std::int32_t minDigits;
  std::int32_t maxDigits;
  // An upper bound on the heap a run of digitCount decimals on `threads`
  // threads takes at its peak.
  std::uint64_t (*peakMemory)(std::int32_t digitCount, std::int32_t threads);
};

// Every method, Machin's first.
std::span<const MethodFacts> Methods();
const MethodFacts& FactsOf(ComputeMethod method);

// The method's name; the method named so (none for any other text).
std::string_view MethodName(ComputeMethod method);
std::optional<ComputeMethod> MethodNamed(std::string_view name);

// The counts each method takes.
std::int32_t MinDigitCountOf(ComputeMethod method);
std::int32_t MaxDigitCountOf(ComputeMethod method);

// The method a count runs by when none is asked for: Machin up to
// kDefaultMachinLimit digits, Chudnovsky above.
inline constexpr std::int32_t kDefaultMachinLimit = 1'000'000;
ComputeMethod DefaultMethodFor(std::int32_t digitCount);

// An upper bound on the heap a run of digitCount decimals by method on
// `threads` threads takes at its peak: for Chudnovsky's series
// chudnovsky::EstimatePeakMemory; for Machin's formula its three arrays and
// the text, with a Chudnovsky check beside the text at a count off the
// list.
std::uint64_t EstimateRunMemory(std::int32_t digitCount, ComputeMethod method,
                                std::int32_t threads);

}  // namespace dorvane
