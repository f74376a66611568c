/*
 * Picks a kernel name from the environment and the supported implementations, then hands it with
 * the pass to RunKernelPass, which looks the name up again and throws when nothing matches.
 */
#include "engine/machin/kernel.h"

#include <cstdlib>

#include "engine/machin/kernel/pass.h"
#include "engine/machin/kernel/wavefront.h"

namespace dorvane {

std::vector<std::string_view> SupportedKernels() {
  std::vector<std::string_view> names;
  for (const kernel::Implementation& impl : kernel::SimdImplementations()) {
    names.push_back(impl.name);
  }
  names.push_back(kernel::PortableImplementation().name);
  return names;
}

std::string_view ChooseKernel(const char* requested) {
  if (requested != nullptr) {
    if (const kernel::Implementation* impl = kernel::FindKernel(requested)) {
      // The implementation's own name is returned, not a view of requested, whose characters may
      // sit in the environment's storage and change later.
      return impl->name;
    }
  }
  const auto simd = kernel::SimdImplementations();
  return simd.empty() ? kernel::PortableImplementation().name
                      : simd.front().name;
}

std::string_view ActiveKernelName() {
  // Initialised once, even when several threads arrive together; later changes to the variable
  // have no effect.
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
  kernel::RunKernelPass(kernel, arrays, pass, trace, nullptr,
                        kernel::kMaxHalfStepsBetweenNormalising, options);
}

}  // namespace dorvane
