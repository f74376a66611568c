/*
 * Forwards each pass to ArctanPassWithKernel, asking ActiveKernelName afresh on every call.
 */
#include "engine/kernel.h"
#include "engine/series.h"

namespace dorvane {

void ArctanPass(SeriesArrays& arrays, const PassParameters& pass,
                PassTrace* trace) {
  ArctanPassWithKernel(ActiveKernelName(), arrays, pass, trace);
}

}  // namespace dorvane
