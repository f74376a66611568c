/*
 * Keeps the facts of the two computation methods in one constant table and answers every query
 * from it. Lookups by enum go through FactsOf, and a lookup by text scans the names for an exact
 * match. Memory estimates call through the function pointer in the method's row.
 */
#include "commands/methods.h"

#include <algorithm>
#include <array>

#include "engine/chudnovsky/chudnovsky.h"
#include "engine/digit_counts.h"
#include "engine/machin/series.h"

namespace dorvane {

namespace {

std::uint64_t ChudnovskyPeakMemory(std::int32_t digitCount,
                                   std::int32_t threads) {
  // A thread count of zero or below is estimated as one thread.
  return chudnovsky::EstimatePeakMemory(digitCount, std::max(threads, 1));
}

std::uint64_t MachinPeakMemory(std::int32_t digitCount, std::int32_t threads) {
  const auto digits = static_cast<std::uint64_t>(digitCount);
  // Three arrays of a word for every kDigitsPerWord decimals (and a few
  // guard words), then the text, which outlives them.
  const std::uint64_t arrays =
      3 * (digits / kDigitsPerWord + 64) * sizeof(Word);
  const std::uint64_t text = digits + 16;
  std::uint64_t peak = arrays + text;
  // At a count off the list the Chudnovsky estimate competes with the arrays for the peak instead
  // of adding to them, as only the text is held through both stages.
  if (!DigitCount(digitCount).listed()) {
    peak = std::max(peak, text + ChudnovskyPeakMemory(digitCount, threads));
  }
  return peak;
}

// FactsOf indexes these rows by position, so Machin must stay first and Chudnovsky second.
constexpr std::array<MethodFacts, 2> kMethods = {{
    {ComputeMethod::Machin, "machin", kMinDigitCount, kMaxDigitCount,
     MachinPeakMemory},
    {ComputeMethod::Chudnovsky, "chudnovsky",
     static_cast<std::int32_t>(chudnovsky::kMinDigits),
     static_cast<std::int32_t>(chudnovsky::kMaxDigits), ChudnovskyPeakMemory},
}};

}  // namespace

std::span<const MethodFacts> Methods() { return kMethods; }

const MethodFacts& FactsOf(ComputeMethod method) {
  return method == ComputeMethod::Chudnovsky ? kMethods[1] : kMethods[0];
}

std::string_view MethodName(ComputeMethod method) {
  return FactsOf(method).name;
}

std::optional<ComputeMethod> MethodNamed(std::string_view name) {
  for (const MethodFacts& facts : kMethods) {
    if (name == facts.name) return facts.method;
  }
  return std::nullopt;
}

std::int32_t MinDigitCountOf(ComputeMethod method) {
  return FactsOf(method).minDigits;
}

std::int32_t MaxDigitCountOf(ComputeMethod method) {
  return FactsOf(method).maxDigits;
}

ComputeMethod DefaultMethodFor(std::int32_t digitCount) {
  // The limit itself still belongs to Machin: 1,000,000 digits run by it, 1,000,001 by Chudnovsky.
  return digitCount <= kDefaultMachinLimit ? ComputeMethod::Machin
                                           : ComputeMethod::Chudnovsky;
}

std::uint64_t EstimateRunMemory(std::int32_t digitCount, ComputeMethod method,
                                std::int32_t threads) {
  return FactsOf(method).peakMemory(digitCount, threads);
}

}  // namespace dorvane
