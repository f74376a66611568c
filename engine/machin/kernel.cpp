/*
 * Matches kernel names against the implementations this machine runs and starts passes on them.
 * ActiveKernelName keeps ChooseKernel's answer for the process, while both ArctanPassWithKernel
 * overloads end in kernel::RunKernelPass, which looks the name up afresh for each pass.
 */
#include "engine/machin/kernel.h"

#include <cstdlib>
#include <string>

#include "engine/machin/kernel/pass.h"
#include "engine/machin/kernel/wavefront.h"

namespace dorvane {

std::vector<std::string_view> SupportedKernels() {
  std::vector<std::string_view> names;
  for (const kernel::Implementation& impl : kernel::Implementations()) {
    names.push_back(impl.name);
  }
  return names;
}

std::string_view ChooseKernel(const char* requested) {
  if (requested == nullptr || *requested == '\0') {
    return kernel::BestImplementation().name;
  }
  if (const kernel::Implementation* impl = kernel::FindKernel(requested)) {
    // The implementation's own name, not a view of requested, whose buffer belongs to the caller.
    return impl->name;
  }
  std::string runs;
  for (const std::string_view name : SupportedKernels()) {
    runs += (runs.empty() ? "" : ", ") + std::string(name);
  }
  throw UnknownKernel("DORVANE_KERNEL=" + std::string(requested) +
                      " names no kernel this machine runs (it runs " + runs +
                      ")");
}

std::string_view ActiveKernelName() {
  // If ChooseKernel throws, the static stays uninitialised, so the next call tries again.
  static const std::string_view active =
      ChooseKernel(std::getenv("DORVANE_KERNEL"));
  return active;
}

void ArctanPassWithKernel(std::string_view kernel, SeriesArrays& arrays,
                          const PassParameters& pass, PassTrace* trace) {
  ArctanPassWithKernel(kernel, arrays, pass, PassOptions{}, trace);
}

void ArctanPassWithKernel(std::string_view kernel, SeriesArrays& arrays,
                          const PassParameters& pass,
                          const PassOptions& options, PassTrace* trace) {
  // An unknown name throws before the arrays are touched; nullptr asks for no block report.
  kernel::RunKernelPass(kernel, arrays, pass, trace, nullptr,
                        kernel::kMaxHalfStepsBetweenNormalising, options);
}

}  // namespace dorvane
