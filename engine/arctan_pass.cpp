#include "engine/kernel.h"
#include "engine/series.h"

namespace dorvane {

void ArctanPass(SeriesArrays& arrays, std::int32_t startValue,
                std::int32_t squaredDivisor, bool firstTermAdded,
                PassTrace* trace) {
  ArctanPassWithKernel(ActiveKernelName(), arrays, startValue, squaredDivisor,
                       firstTermAdded, trace);
}

}  // namespace dorvane
