/*
 * Runs a pass on the kernel chosen for the whole process, and estimates from the digit count how
 * many half-steps a pass takes.
 */
#include <cmath>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"

namespace dorvane {

void ArctanPass(SeriesArrays& arrays, const PassParameters& pass,
                PassTrace* trace) {
  ArctanPassWithKernel(ActiveKernelName(), arrays, pass, trace);
}

void ArctanPass(SeriesArrays& arrays, const PassParameters& pass,
                const PassOptions& options, PassTrace* trace) {
  ArctanPassWithKernel(ActiveKernelName(), arrays, pass, options, trace);
}

std::int32_t ExpectedHalfSteps(std::int32_t digitCount,
                               const PassParameters& pass) {
  // The term starts near 10^0 and ends below a unit of word last - 1.
  const double decimals =
      static_cast<double>(kDigitsPerWord) * (SeriesLastIndex(digitCount) - 1);
  // Each half-step divides the term by squaredDivisor, costing it log10(squaredDivisor) decimals:
  // 400 decimals with divisor 25 give 400 / 1.398, truncated to 286.
  return static_cast<std::int32_t>(
      decimals / std::log10(static_cast<double>(pass.squaredDivisor)));
}

}  // namespace dorvane
